/*
 * Splits Qt's messages by severity: critical and fatal ones go to the handler installed before, or
 * to standard error if there was none, and the others go to the trace.
 */
#include "platform/QtMessages.h"

#include <QtGlobal>
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstring>

#include "platform/Trace.h"

namespace platform {
namespace {

QtMessageHandler g_previous = nullptr;

void ToTrace(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        if (g_previous) g_previous(type, context, text);
        else std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    const char* category = context.category && std::strcmp(context.category, "default") != 0 ? context.category : "";
    Tracef("QT      >> %s%s%s\r\n", category, *category ? ": " : "", text.toLocal8Bit().constData());
}

}  // namespace

void QtMessagesToTrace() {
    QtMessageHandler previous = qInstallMessageHandler(ToTrace);
    // A repeated call gets ToTrace itself back; storing that would make critical messages recurse
    // without end.
    if (previous != ToTrace) g_previous = previous;
}

}  // namespace platform
