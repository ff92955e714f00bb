// Times reading hostile and large replies through `parseJson`: one object of 80,000 members
// (about 870 KB), every member then looked up by name, the same object written back, 20,000
// two-member objects side by side (clean, then each with a character cut in half, read as U+FFFD),
// and 20,000 two-member objects nested in one another (refused by the nesting limit before
// anything descends into it). Each case runs a few times; the best time is printed.
//
//   bench_json
#include "bench_timing.h"
#include "core/json.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace tovalia;

namespace {

using bench::bestMs;

QByteArray wideObject(int members)
{
    QByteArray text = "{";
    for (int i = 0; i < members; ++i) {
        if (i)
            text += ',';
        text += "\"m" + QByteArray::number(i).rightJustified(5, '0') + "\":" + QByteArray::number(i % 10);
    }
    return text + '}';
}

QByteArray nestedPairs(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += R"({"b":1,"a":)";
    text += "null";
    for (int i = 0; i < count; ++i)
        text += '}';
    return text;
}

QByteArray sidePairs(int count, const QByteArray &value = "x")
{
    QByteArray text = "[";
    for (int i = 0; i < count; ++i)
        text += (i ? "," : "") + QByteArray(R"({"a":)") + QByteArray::number(i) + R"(,"b":")" + value + "\"}";
    return text + ']';
}

void report(const char *what, qsizetype bytes, double ms)
{
    std::printf("%-46s %8.1f KB %9.2f ms\n", what, bytes / 1024.0, ms);
}

} // namespace

int main()
{
    const QByteArray wide = wideObject(80'000);
    std::optional<Json> parsed;
    double parseMs = 1e300;
    for (int i = 0; i < 5; ++i) {
        parsed.reset(); // the previous result is freed outside the timing
        QElapsedTimer timer;
        timer.start();
        parsed = parseJson(wide);
        parseMs = std::min(parseMs, timer.nsecsElapsed() / 1e6);
    }
    report("80,000 members in one object: parse", wide.size(), parseMs);
    if (!parsed || parsed->size() != 80'000) {
        std::fprintf(stderr, "unexpected parse result\n");
        return 1;
    }
    long long sum = 0;
    std::vector<std::string> keys;
    for (int i = 0; i < 80'000; ++i)
        keys.push_back("m" + QByteArray::number(i).rightJustified(5, '0').toStdString());
    report("80,000 members: every member looked up", wide.size(), bestMs(5, [&] {
        for (const std::string &key : keys)
            sum += member(*parsed, key.c_str()).get<int>();
    }));
    report("80,000 members: copy", wide.size(), bestMs(5, [&] { Json copy = *parsed; sum += copy.size(); }));
    report("80,000 members: dump", wide.size(), bestMs(5, [&] { sum += dumpJson(*parsed).size(); }));

    const QByteArray side = sidePairs(20'000);
    report("20,000 two-member objects side by side", side.size(), bestMs(5, [&] { sum += parseJson(side)->size(); }));
    const QByteArray cut = sidePairs(20'000, R"(好\ud83d)");
    report("the same, each text with half an emoji", cut.size(), bestMs(5, [&] { sum += parseJson(cut)->size(); }));

    const QByteArray deep = nestedPairs(20'000);
    bool refused = true;
    report("20,000 nested two-member objects (refused)", deep.size(), bestMs(5, [&] { refused = refused && !parseJson(deep); }));
    const QByteArray limit = nestedPairs(kMaxJsonDepth);
    report("64 nested two-member objects", limit.size(), bestMs(5, [&] { sum += parseJson(limit)->size(); }));
    if (!refused) {
        std::fprintf(stderr, "deep nesting was not refused\n");
        return 1;
    }
    std::printf("(checksum %lld)\n", sum);
    return 0;
}
