#pragma once

#include <QByteArray>
#include <QString>

// What a crash leaves for the next start to read. While a thread holds a CrashMark, a crash on
// that thread (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) appends the mark's line to the file
// named by SetCrashMarkFile before the process dies as it would have; a crash on another
// thread, or outside every mark, leaves nothing. So a crash is told apart by the code it
// happened in, not by what else the process was doing at the time.
//
// A mark costs two writes of a thread-local pointer, so it may wrap every call into code that
// is not ours, on any thread. Each thread that takes a mark gets an alternate signal stack,
// unless it has one, so that a stack overflow is caught too.

// Names the file, and on the first call installs the handlers, which pass every signal on to
// the one that was there before (the default that ends the process, or a sanitizer's). A name
// too long for a path changes nothing. Before the first mark, on one thread.
void SetCrashMarkFile(const QString &AFileName);

class CrashMark
{
public:
    // ALine is written as it is (end it with a line feed); it must outlive the mark. Marks
    // nest: the innermost counts.
    explicit CrashMark(const QByteArray &ALine);
    ~CrashMark();
    CrashMark(const CrashMark &) = delete;
    CrashMark &operator=(const CrashMark &) = delete;

private:
    const char *FOuter;
};
