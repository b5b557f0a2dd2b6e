#pragma once
// What the simulator received and answered, counted by name in a fixed order and written
// to the counts file after every change, so that a test or a person can watch it. The
// remote link and the serial line count into one table.
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace pgsim {

class Counts {
public:
    explicit Counts(std::string file = {}) : file_(std::move(file)) {}

    // Adds names not yet known, at the end of the order; their counts start at 0.
    void Register(std::initializer_list<const char*> names);
    void Add(const std::string& name);  // an unknown name is registered first
    int Get(const std::string& name) const;
    // Text appended after the counts ("visible=1"), asked each time the text is made.
    void SetTail(std::function<std::string()> tail) { tail_ = std::move(tail); }

    // "connects=1 lines=5 program=2 ..." in the order of registration, then the tail.
    std::string Text() const;
    // One name=value per line, written beside the file and renamed into place.
    void Write() const;

private:
    std::string file_;
    std::vector<std::pair<std::string, int>> counts_;
    std::function<std::string()> tail_;
};

}  // namespace pgsim
