#!/usr/bin/env python3
# Writes src/app/AlarmHelpTexts.cpp from src/resources/alarms.json: the alarm help's
# texts marked for lupdate, so that their translations live in translations/*.ts.
# Run it after a change of alarms.json, then refresh the .ts (docs/developer-guide.md).
import json, os
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
with open(os.path.join(root, "src/resources/alarms.json"), encoding="utf-8") as f:
    alarms = json.load(f)["alarms"]
texts = []
for a in alarms:
    for key in ("where", "cause", "remedy"):
        if a.get(key) and a[key] not in texts:
            texts.append(a[key])
def c(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'
with open(os.path.join(root, "src/app/AlarmHelpTexts.cpp"), "w", encoding="utf-8") as out:
    out.write("// The alarm help's texts (src/resources/alarms.json) for the translations; written by\n"
              "// tools/alarm-help-texts.py, do not edit by hand.\n"
              "#include <QtGlobal>\n\nnamespace app {\n\n"
              "extern const char* const kAlarmHelpTexts[];\n"
              "const char* const kAlarmHelpTexts[] = {\n")
    for t in texts:
        out.write('    QT_TRANSLATE_NOOP("AlarmHelp", ' + c(t) + "),\n")
    out.write("};\n\n}  // namespace app\n")
