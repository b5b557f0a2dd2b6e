#pragma once
// The programmer's end of the serial line: a serial device opened raw at 9600 baud, 8 data
// bits, no parity, one stop bit, no flow control; or a pseudo-terminal made here, whose
// other end the console opens through a symbolic link.
#include <string>

namespace pgsim {

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // False with the reason when the device cannot be opened or set up.
    bool OpenDevice(const std::string& path, std::string& error);
    // Makes the pty and points link at its slave end (a link left by an earlier run is
    // replaced; anything else at that path is refused). The slave end stays open here as
    // well, so our end never sees a hang-up while the console has not opened it (or has
    // closed it again).
    bool MakePty(const std::string& link, std::string& error);
    void Close();  // removes the link if it still points at our pty

    int Fd() const { return fd_; }
    // The device path, or for a pty "LINK -> /dev/pts/N".
    const std::string& Name() const { return name_; }
    // Writes all of bytes, waiting at most a second for room; false when it could not.
    bool Write(const std::string& bytes);

private:
    int fd_ = -1;
    int slave_ = -1;
    std::string link_;
    std::string slaveName_;
    std::string name_;
};

}  // namespace pgsim
