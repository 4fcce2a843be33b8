// The command line: arguments separated by NUL bytes, read into the start-up options.

#include <QStringList>
#include <cstdio>

#include "FuzzSupport.h"
#include "StartupOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartOnce();
    // Index 0 holds a fixed name, never input, so a FindSwitch result of 0 can stand for "not
    // found" in the checks below.
    QStringList args{QStringLiteral("arfolyam")};
    // Empty parts are kept: "a", NUL, NUL, "b" gives three arguments, the middle one empty, and
    // empty input still adds one.
    for (const QByteArray& part : fuzz::Bytes(data, size).split('\0')) args << QString::fromUtf8(part);

    const TStartupOptions o = ReadStartupOptions(args, QStringLiteral("alap-jelszo"));
    FUZZ_CHECK(!o.UserName.isEmpty());
    FUZZ_CHECK(!o.Password.isEmpty());
    if (o.Silent) {
        FUZZ_CHECK(o.RateTypeIndex >= 0 && o.RateTypeIndex <= 3);
        FUZZ_CHECK(o.CrossRatesEnabled == o.CreateCrossRates);
    } else {
        FUZZ_CHECK(o.BankCode.isEmpty() && o.RateTypeIndex == -1 && !o.ExitCodes && !o.QueryHistory);
    }
    for (const QString& name : {QStringLiteral("/d"), QStringLiteral("/server"), QStringLiteral("/b"),
                                QStringLiteral("/ct"), QStringLiteral("/silent")}) {
        const int at = FindSwitch(args, name);
        FUZZ_CHECK(at >= 0 && at < args.size());
        const QString value = GetSwitchValue(args, name);
        // A switch that was found must yield a tail of its own argument, never text from a
        // neighbouring one.
        FUZZ_CHECK(at == 0 ? value.isEmpty() : args[at].endsWith(value));
        (void)HasSwitch(args, name);
    }
    (void)IsScheduledRun(args);
    return 0;
}
