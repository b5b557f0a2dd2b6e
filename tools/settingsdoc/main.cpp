// zorv_settingsgen: makes the man page zorvcons.ini(5) and the example ZorvCons.ini from
// docs/settings.md at build time.
//   zorv_settingsgen <settings.md> <version> <man page out> <example INI out>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "SettingsDoc.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: zorv_settingsgen <settings.md> <version> <man page> <example INI>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zorv_settingsgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const settingsdoc::Doc doc = settingsdoc::ParseDoc(text.str());
    for (const std::string& p : doc.problems) std::fprintf(stderr, "zorv_settingsgen: %s: %s\n", argv[1], p.c_str());
    if (!doc.problems.empty() || doc.keys.empty()) return 1;
    std::ofstream man(argv[3], std::ios::binary | std::ios::trunc);
    man << settingsdoc::ManPage(doc, argv[2]);
    std::ofstream ini(argv[4], std::ios::binary | std::ios::trunc);
    ini << settingsdoc::ExampleIni(doc);
    if (!man || !ini) {
        std::fprintf(stderr, "zorv_settingsgen: cannot write %s or %s\n", argv[3], argv[4]);
        return 1;
    }
    return 0;
}
