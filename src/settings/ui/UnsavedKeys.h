#pragma once
// The keys that a Save could not write to the INI file (a full disk, a read-only file),
// gathered while the Save goes on and then told to the operator in one box, so that
// nobody believes a setting saved that the next start will not find.
#include <string>
#include <vector>

class QWidget;

namespace settings::ui {

class UnsavedKeys {
public:
    // Notes the key of a write that failed (ok false; errno tells why). Returns ok.
    template <class Key>
    bool Note(bool ok, const Key& key) {
        if (!ok) Add(key.section, key.key);
        return ok;
    }
    bool Empty() const { return keys_.empty(); }
    // The box's text: the file, each key with its reason, and what it means.
    std::string Text() const;
    // Shows the box "SAVE ERROR" when a key was not saved; nothing otherwise.
    void Report(QWidget* owner) const;

private:
    void Add(const char* section, const char* key);
    std::vector<std::string> keys_;
};

}  // namespace settings::ui
