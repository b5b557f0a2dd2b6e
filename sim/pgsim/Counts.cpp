/*
 * Keeps named counters in a vector, so the order in which names first appear is the order of
 * output, and finds them by linear search. Add rewrites the counts file after its change. Register
 * and SetTail leave the file alone, so a caller that wants the starting zeros on disk calls Write
 * itself.
 */
#include "sim/pgsim/Counts.h"

#include <cstdio>

namespace pgsim {

void Counts::Register(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        bool known = false;
        for (const auto& c : counts_) known = known || c.first == n;
        if (!known) counts_.emplace_back(n, 0);
    }
}

void Counts::Add(const std::string& name) {
    for (auto& c : counts_) {
        if (c.first == name) {
            ++c.second;
            Write();
            return;
        }
    }
    counts_.emplace_back(name, 1);
    Write();
}

int Counts::Get(const std::string& name) const {
    for (const auto& c : counts_)
        if (c.first == name) return c.second;
    return 0;
}

std::string Counts::Text() const {
    std::string s;
    for (const auto& c : counts_) {
        if (!s.empty()) s += ' ';
        s += c.first + "=" + std::to_string(c.second);
    }
    if (tail_) {
        const std::string t = tail_();
        if (!t.empty()) s += (s.empty() ? "" : " ") + t;
    }
    return s;
}

// Written whole and renamed into place, so a reader never sees half a file.
void Counts::Write() const {
    if (file_.empty()) return;
    const std::string tmp = file_ + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    std::string text = Text();
    // Turns the one-line form into the file form: "connects=1 lines=5" becomes two lines, and a
    // space in the tail splits it too.
    for (char& c : text)
        if (c == ' ') c = '\n';
    std::fprintf(f, "%s\n", text.c_str());
    std::fclose(f);
    std::rename(tmp.c_str(), file_.c_str());
}

}  // namespace pgsim
