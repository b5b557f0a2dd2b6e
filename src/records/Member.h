#pragma once
// Members of the handler: the one logged in, and a row of the member table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace records {

// Field widths, in characters.
inline constexpr std::size_t kLoginIdChars = 29;    // the ID typed at login
inline constexpr std::size_t kMemberIdChars = 12;   // the ID entered on the member page
inline constexpr std::size_t kPasswordChars = 11;   // a typed password
inline constexpr std::size_t kNumberChars = 11;
inline constexpr std::size_t kNameChars = 50;       // entered on the member page
inline constexpr std::size_t kWorkerChars = 51;     // the logged-in member's name

inline constexpr const char* kLevelWorker = "Worker";
inline constexpr const char* kLevelAdmin = "Admin.";

// The member logged in, owned by the console until the program ends. The password is
// never kept: it is needed only while logging in.
struct LoggedMember {
    std::string id;      // up to 29 characters
    std::string number;  // up to 11 characters
    std::string name;    // up to 51 characters; the worker of new work report rows
    int8_t level = 0;    // 0 "Worker", 1 "Admin."
};

// The level text of the console title: "Admin." for level 1, "Worker" otherwise.
inline const char* LoggedLevelText(int8_t level) { return level == 1 ? kLevelAdmin : kLevelWorker; }
// The level text of the member list: "Worker" for class 0, "Admin." for any other.
inline const char* MemberLevelText(int32_t memberClass) { return memberClass == 0 ? kLevelWorker : kLevelAdmin; }

// One row of the member table as read or written. `pass` holds the stored form of the
// password (an Argon2id hash; a plain text only in rows written by another tool).
struct MemberRow {
    std::string id;
    std::optional<std::string> pass;
    std::string name;
    std::optional<std::string> number;  // m_no; null shows as an empty box
    int32_t memberClass = 0;
};

}  // namespace records
