#include "app/console/WorkProject.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "app/console/ConsoleLogic.h"
#include "common/Messages.h"
#include "programmer/ProjectLogText.h"
#include "records/Query.h"
#include "settings/Keys.h"
#include "settings/SafeFile.h"

namespace console {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// UTF-8 to code points; a byte that does not start a valid sequence stands for itself
// (the project log codec writes it back unchanged).
std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char n = static_cast<unsigned char>(s[i + k]);
            ok = (n & 0xC0) == 0x80;
            c = (c << 6) | (n & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && c >= kMin[len] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (ok) {
            out += c;
            i += static_cast<std::size_t>(len);
        } else {
            out += programmer::kLogRawByteBase + b;
            ++i;
        }
    }
    return out;
}

}  // namespace

void WorkFileList::Replace(const std::string& folderPath, const std::string& extension, bool projectFiles,
                           const std::vector<programmer::WorkProjectItem>& items) {
    *this = WorkFileList{};
    count = static_cast<int32_t>(items.size());
    names.assign(items.size() + 2, std::string());
    done.assign(items.size() + 2, kFileToDo);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].checked) done[i] = kFileDone;
        // Names are kept whole: a shortened name would name a file that does not exist.
        names[i] = items[i].name;
    }
    names[items.size()] = kEndOfList;
    folder = folderPath;
    fileExtension = extension;
    projectMode = projectFiles ? 1 : 0;
    currentIndex = 0;

    const auto firstToDo = std::find(done.begin(), done.begin() + count, kFileToDo);
    if (firstToDo == done.begin() + count) {
        std::fill(done.begin(), done.end(), kFileToDo);
        currentIndex = 0;
    } else {
        currentIndex = static_cast<int32_t>(firstToDo - done.begin());
    }
    currentFile = count > 0 ? names[static_cast<std::size_t>(currentIndex)] : std::string();
}

std::string WorkFileList::CurrentPath() const { return folder + "/" + currentFile; }

bool WorkFileList::CurrentFileLoadable() const {
    if (currentFile.size() > kMaxLoadNameChars) return false;
    return Lower(CurrentPath()).find(Lower(fileExtension)) != std::string::npos;
}

bool WorkFileList::CurrentIsNoFile() const {
    struct stat st;
    return ::stat(CurrentPath().c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool WorkFileList::Advance() {
    ++currentIndex;
    while (static_cast<std::size_t>(currentIndex) < done.size() && done[static_cast<std::size_t>(currentIndex)] == kFileDone) {
        done[static_cast<std::size_t>(currentIndex)] = kFileToDo;
        ++currentIndex;
    }
    if (currentIndex < count) {
        currentFile = names[static_cast<std::size_t>(currentIndex)];
        return false;
    }
    currentFile = names.empty() ? std::string() : names[0];
    currentIndex = 0;
    std::fill(done.begin(), done.end(), kFileToDo);
    return true;
}

std::string ProjectNameOf(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return records::CutChars(name, kNameChars);
}

std::string ProjectLogHeader(const CivilTime& utc) {
    char header[64];
    std::snprintf(header, sizeof header, "%d/%02d/%02d - %02d:%02d:%02d\r\n", utc.year, utc.month, utc.day, utc.hour,
                  utc.minute, utc.second);
    std::string text = header;
    for (int i = 0; i < 16; ++i) text += "\xA6\xA1";
    text += "\r\n";
    return text;
}

std::string ProjectLogName(const std::string& fileName) { return programmer::EncodeProjectLog(DecodeUtf8(fileName)); }

ProjectLogWrite AppendProjectLog(const std::string& folder, int32_t index, const std::string& fileName,
                                 const CivilTime& utcNow) {
    const std::string path = folder + "/" + kProjectLogFile;
    std::string text = index == 0 ? ProjectLogHeader(utcNow) : std::string();
    text += ProjectLogName(fileName);
    text += "\r\n";
    if (index == 0) {
        // A new log is written whole beside the old one and put in its place, so a failed
        // write leaves the old log as it was.
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return ProjectLogWrite::NotOpened;
        return settings::ReplaceFile(path, text, 0644) ? ProjectLogWrite::Written : ProjectLogWrite::Short;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return ProjectLogWrite::NotOpened;
    const off_t oldLength = ::lseek(fd, 0, SEEK_END);
    bool whole = oldLength >= 0;
    std::size_t written = 0;
    while (whole && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) whole = false;
        else written += static_cast<std::size_t>(n);
    }
    // Half an entry would glue the next one to it: a short write is taken back.
    if (!whole && oldLength >= 0) (void)!::ftruncate(fd, oldLength);
    ::close(fd);
    return whole ? ProjectLogWrite::Written : ProjectLogWrite::Short;
}

}  // namespace console

// --- The console's work project ---------------------------------------------------------------

using namespace console;

void ConsoleLogic::OnLoadProject() {
    LogLine("LOG > Dialog Project is opened.\r\n");
    const std::string fileExt = files_.projectMode ? std::string(kDefaultFileExtension) : settings::keys::FileExt.Read();
    bool repeat = files_.repeat != 0;
    if (form_.RunWorkProjectDialog(fileExt, this, running_.tubeLength, repeat)) files_.repeat = repeat ? 1 : 0;
    if (running_.together > 0) OnShowPg();  // SendPgCommand Show
    LogLine("LOG > Dialog Project is closed.\r\n");
}

intptr_t ConsoleLogic::OnWorkProject(const programmer::WorkProjectSource* dialog) {
    if (!dialog) return 0;
    const std::vector<programmer::WorkProjectItem> items = dialog->Items();
    if (items.empty()) return 0;

    const std::string folder = dialog->GetFolder();
    project_.projectName = ProjectNameOf(folder);
    project_.projectLogName = records::CutChars(project_.projectName + ".eprj", kProjectLogNameChars);
    LogLine("LOG > " + project_.projectName + ".\r\n");
    ShowProject(project_.projectName);

    if (!project_.deviceName.empty()) project_.loaded = true;
    if (OpenWorkReportRow()) ShowCounts(day_.pass, day_.fail);

    const int32_t tubeLength = dialog->TubeLength();
    if (tubeLength != running_.tubeLength) {
        settings::keys::TubeLength.Write(tubeLength);
        TakeTubeLength(tubeLength);
    }

    files_.Replace(folder, dialog->FileExtension(), dialog->ProjectMode(), items);
    return 1;
}

void ConsoleLogic::LoadCurrentFile() {
    // The serial line alone carries no file: the programmer holds what it programs. The
    // load is done at once, or the supply would wait out its limit and stop for every
    // device.
    if (!LinkInUse()) {
        line_->LoadProjectResult(true);
        return;
    }
    if (files_.count <= 0 || !files_.CurrentFileLoadable()) return;  // the supply's own limit applies
    files_.loading = 1;
    if (files_.CurrentIsNoFile()) {
        // A folder (or a pipe) of a data file's name is no file to program: it fails to
        // load, as a missing file does, without reaching the programmer.
        OnLoadResult(files_.CurrentPath(), false);
        return;
    }
    files_.loading = loader_ ? loader_(files_.CurrentPath(), files_.projectMode != 0) : 0;
}

void ConsoleLogic::OnLoadResult(const std::string& path, bool ok) {
    // The supply goes on before the log line is drawn: what it logs next is queued behind
    // this handler, so the lines keep their order.
    const bool requested = files_.loading != 0;
    files_.loading = 0;
    if (requested) line_->LoadProjectResult(ok);
    const std::size_t slash = path.find_last_of('/');
    LogLine("LOG > " + (slash == std::string::npos ? path : path.substr(slash + 1)) + "... " +
            (ok ? "SUCCES" : "ERROR") + ".\r\n");
}

void ConsoleLogic::OnDeviceReported(const std::string& device) {
    project_.deviceName = records::CutChars(device, kNameChars);
    ShowDevice(project_.deviceName);
}

void ConsoleLogic::OnChecksumReported(uint32_t checksum) {
    char text[20];
    std::snprintf(text, sizeof text, "%X", checksum);
    project_.checksumText = text;
    ShowChecksum(project_.checksumText);
}

void ConsoleLogic::AdvanceWorkFile() {
    if (!project_.loaded || files_.count <= 0) return;
    WriteProjectLog(files_.currentIndex, files_.currentFile);
    if (files_.Advance() && !files_.repeat) {
        // The list is done: the run ends once the devices under way are out.
        form_.SetChecked(IDC_TUBE_END, false);
        form_.SetChecked(IDC_CYCLE_END, true);
        if (auto* q = platform::UiQueue::Current()) q->Post(this, msg::WM_COMMAND, IDC_CYCLE_END);
    }
}

void ConsoleLogic::WriteProjectLog(int32_t index, const std::string& fileName) {
    // A log that cannot be written costs the entry; the run goes on.
    if (AppendProjectLog(files_.folder, index, fileName, dates_->UtcNow()) != ProjectLogWrite::Written) {
        LogLine("...\r\n");
        return;
    }
    LogLine("SAV : " + fileName + "(" + project_.checksumText + ")\r\n\r\n");
}
