#pragma once
// A small writer of flat JSON objects for the feed's payloads. Texts are escaped as JSON
// requires; bytes that are not UTF-8 (a file name in another code page) become U+FFFD,
// so every payload is valid JSON whatever the console was given.
#include <cstdint>
#include <string>

namespace fleet {

// The JSON string literal of text, quotes included.
std::string JsonString(const std::string& text);

class JsonObject {
public:
    JsonObject& Add(const char* name, const std::string& text);
    JsonObject& Add(const char* name, const char* text) { return Add(name, std::string(text)); }
    JsonObject& Add(const char* name, int64_t number);
    JsonObject& Add(const char* name, int number) { return Add(name, static_cast<int64_t>(number)); }
    JsonObject& Add(const char* name, uint32_t number) { return Add(name, static_cast<int64_t>(number)); }
    // A number with the given decimals; NaN and infinities (not JSON) give null.
    JsonObject& AddFixed(const char* name, double number, int decimals);
    JsonObject& AddBool(const char* name, bool value);
    // An already written JSON value (an array of numbers, an object).
    JsonObject& AddRaw(const char* name, const std::string& json);
    std::string Text() const { return body_ + "}"; }

private:
    void Name(const char* name);
    std::string body_ = "{";
};

}  // namespace fleet
