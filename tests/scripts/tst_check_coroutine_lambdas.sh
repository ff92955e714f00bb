#!/usr/bin/env bash
# scripts/check_coroutine_lambdas.sh over samples of what it must catch (with the line of each
# lambda's capture list) and what it must let pass.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/../../scripts/check_coroutine_lambdas.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

cat >"$dir/caught.cpp" <<'SAMPLE'
void caught()
{
    auto run = [self, x]() -> QCoro::Task<void> {
        co_await something();
    };
    auto multiLine = [this,
                      x](int a,
                         QString b) mutable -> QCoro::Task<> {
        co_return;
    };
    auto byReference = [&]() noexcept(true) -> QCoro::Task<int> { co_return 1; };
    auto generic = [y]<typename T>(T t) -> ::QCoro::Task<void> { co_await t; };
    auto outer = [z]() -> QCoro::Task<void> {
        auto inner = [](int i) -> QCoro::Task<void> { co_return; };
        co_await inner(z);
    };
    auto attributed = [w]() [[nodiscard]] -> QCoro::Task<void> { co_yield w; };
}
SAMPLE

cat >"$dir/passed.cpp" <<'SAMPLE'
// auto inComment = [x]() -> QCoro::Task<void> { co_await y; };
/* auto inBlock = [x]() -> QCoro::Task<void> {
       co_await y;
   }; */
const char *inString = "[x]() -> QCoro::Task<void> { co_await y; }";
const char *inRaw = R"js([x]() -> QCoro::Task<void> { co_await y; })js";
auto noCaptures = [](QPointer<Panel> panel, QString id) -> QCoro::Task<void> { co_await panel->load(id); };
auto forwards = [panel] { return retry(panel); };
auto forwardsTyped = [panel]() -> QCoro::Task<void> { return retry(panel); };
auto withNested = [data]() -> QCoro::Task<std::optional<Booking>> {
    if (!data)
        return []() -> QCoro::Task<std::optional<Booking>> { co_return std::nullopt; }();
    return data->load();
};
QCoro::Task<void> Panel::load()
{
    auto plain = [this] { done(); };
    int digits = 1'000'000;
    co_await reload(digits);
}
SAMPLE

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if out=$("$check" "$dir/caught.cpp" 2>/dev/null); then
  fail "the caught samples passed"
fi
lines=$(printf '%s\n' "$out" | sed -E 's|^.*/caught\.cpp:([0-9]+):.*$|\1|' | tr '\n' ' ')
[ "$lines" = "3 6 11 12 13 17 " ] || fail "caught at lines '$lines', expected '3 6 11 12 13 17 '"

out=$("$check" "$dir/passed.cpp" 2>&1) || fail "the passing samples were rejected: $out"
[ -z "$out" ] || fail "output for passing samples: $out"
echo "PASS"
