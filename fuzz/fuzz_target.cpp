// One libFuzzer target: the entry of FuzzEntries named by ZORVEL_FUZZ_TARGET.
#include "fuzz_entries.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

FuzzEntries::Entry entry = nullptr;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The stores and the chat client want an application object, as in the app.
    static QCoreApplication app(*argc, *argv);
    // Every damaged file is reported in the log; a million of those lines would only slow the run.
    qInstallMessageHandler(quiet);
    const FuzzEntries::Target *target = FuzzEntries::find(QStringLiteral(ZORVEL_FUZZ_TARGET));
    if (!target) {
        std::fprintf(stderr, "no fuzz entry named %s\n", ZORVEL_FUZZ_TARGET);
        std::abort();
    }
    entry = target->entry;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    entry(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
