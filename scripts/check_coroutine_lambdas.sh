#!/usr/bin/env bash
# Fails on a lambda that captures and is itself a coroutine (a lambda whose return type is a
# QCoro::Task and whose own body uses co_await, co_return or co_yield). The coroutine's frame keeps
# only a pointer to the closure; once the closure is gone (the lambda was a local, a temporary, a
# copy in a std::function that was replaced), every capture read after a suspension reads freed
# memory. Write a member or free coroutine that takes its values as parameters instead; a capturing
# lambda that only returns such a coroutine's task (no co_ keyword of its own) is fine.
#
# Usage: scripts/check_coroutine_lambdas.sh [directory or file ...]
# (default: app runner tests tools bench). Prints file:line of each offending lambda.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -eq 0 ]; then
  set -- app runner tests tools bench
fi

files=()
for target in "$@"; do
  [ -e "$target" ] || continue
  while IFS= read -r -d '' f; do
    files+=("$f")
  done < <(find "$target" \( -name build -o -name 'build-*' \) -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
done
[ ${#files[@]} -gt 0 ] || exit 0

perl -e '
use strict;
use warnings;

my $bad = 0;

# The text with comments, string and character literals blanked out (newlines kept, so offsets
# still give line numbers).
sub blank {
    my ($s) = @_;
    my $out = "";
    my $n = length $s;
    my $i = 0;
    while ($i < $n) {
        my $c = substr($s, $i, 1);
        my $two = substr($s, $i, 2);
        if ($two eq "//") {
            my $e = index($s, "\n", $i);
            $e = $n if $e < 0;
            $out .= " " x ($e - $i);
            $i = $e;
        } elsif ($two eq "/*") {
            my $e = index($s, "*/", $i + 2);
            $e = $e < 0 ? $n : $e + 2;
            (my $t = substr($s, $i, $e - $i)) =~ s/[^\n]/ /g;
            $out .= $t;
            $i = $e;
        } elsif ($c eq "R" && substr($s, $i, 20) =~ /^R"([^()\\\s]{0,16})\(/ && ($i == 0 || substr($s, $i - 1, 1) !~ /\w/ || substr($s, $i - 2, 2) =~ /^(?:u8|\W[uUL])$/)) {
            # A raw string literal, R"delimiter( ... )delimiter", with or without a prefix.
            substr($s, $i, 20) =~ /^R"([^()\\\s]{0,16})\(/;
            my $close = ")" . $1 . "\"";
            my $e = index($s, $close, $i);
            $e = $e < 0 ? $n : $e + length $close;
            (my $t = substr($s, $i, $e - $i)) =~ s/[^\n]/ /g;
            $out .= $t;
            $i = $e;
        } elsif ($c eq "\"" || ($c eq "\x27" && ($i == 0 || substr($s, $i - 1, 1) !~ /[0-9A-Fa-f]/))) {
            # A string or character literal (a quote after a digit is a digit separator).
            my $j = $i + 1;
            while ($j < $n) {
                my $d = substr($s, $j, 1);
                if ($d eq "\\") { $j += 2; next; }
                last if $d eq $c || $d eq "\n";
                $j++;
            }
            $j++;
            $out .= " " x ($j - $i);
            $i = $j;
        } else {
            $out .= $c;
            $i++;
        }
    }
    return $out;
}

# The offset of the bracket that opens the one closing at $pos, or -1.
sub open_of {
    my ($s, $pos, $open, $close) = @_;
    my $depth = 0;
    for (my $i = $pos; $i >= 0; $i--) {
        my $c = substr($s, $i, 1);
        if ($c eq $close) { $depth++; }
        elsif ($c eq $open) { $depth--; return $i if $depth == 0; }
    }
    return -1;
}

# The offset of the bracket that closes the one opening at $pos, or -1.
sub close_of {
    my ($s, $pos, $open, $close) = @_;
    my $depth = 0;
    my $n = length $s;
    for (my $i = $pos; $i < $n; $i++) {
        my $c = substr($s, $i, 1);
        if ($c eq $open) { $depth++; }
        elsif ($c eq $close) { $depth--; return $i if $depth == 0; }
    }
    return -1;
}

sub skip_space_back {
    my ($s, $i) = @_;
    $i-- while $i >= 0 && substr($s, $i, 1) =~ /\s/;
    return $i;
}

for my $file (@ARGV) {
    open(my $fh, "<", $file) or die "$file: $!\n";
    local $/;
    my $text = blank(<$fh>);
    close $fh;

    # Every lambda declaring a QCoro::Task return type: its capture list and its body.
    my @lambdas;
    while ($text =~ /->\s*(?:::\s*)?QCoro\s*::\s*Task\b/g) {
        my $arrow = $-[0];
        my $after = $+[0];
        # Step back over the specifiers between the parameter list and the arrow.
        my $i = skip_space_back($text, $arrow - 1);
        while ($i >= 0) {
            my $c = substr($text, $i, 1);
            if ($c =~ /\w/) {
                my $w = $i;
                $w-- while $w > 0 && substr($text, $w - 1, 1) =~ /\w/;
                last unless substr($text, $w, $i - $w + 1) =~ /^(?:mutable|constexpr|consteval|static|noexcept)$/;
                $i = skip_space_back($text, $w - 1);
            } elsif ($c eq ")") {
                # noexcept(...), or else the parameter list itself.
                my $o = open_of($text, $i, "(", ")");
                last if $o < 0;
                my $b = skip_space_back($text, $o - 1);
                last unless $b >= 7 && substr($text, $b - 7, 8) eq "noexcept" && ($b < 8 || substr($text, $b - 8, 1) !~ /\w/);
                $i = skip_space_back($text, $b - 8);
            } elsif ($c eq "]" && $i > 0 && substr($text, $i - 1, 1) eq "]") {
                # An attribute: [[...]]
                my $o = open_of($text, $i, "[", "]");
                last if $o < 0;
                $i = skip_space_back($text, $o - 1);
            } else {
                last;
            }
        }
        next unless $i >= 0 && substr($text, $i, 1) eq ")";
        my $paren = open_of($text, $i, "(", ")");
        next if $paren < 0;
        my $j = skip_space_back($text, $paren - 1);
        # A template parameter list of a generic lambda: []<typename T>(...)
        if ($j >= 0 && substr($text, $j, 1) eq ">") {
            my $lt = open_of($text, $j, "<", ">");
            next if $lt < 0;
            $j = skip_space_back($text, $lt - 1);
        }
        next unless $j >= 0 && substr($text, $j, 1) eq "]";
        my $bracket = open_of($text, $j, "[", "]");
        next if $bracket < 0;
        my $captures = substr($text, $bracket + 1, $j - $bracket - 1);
        my $brace = index($text, "{", $after);
        next if $brace < 0;
        my $end = close_of($text, $brace, "{", "}");
        next if $end < 0;
        push @lambdas, { start => $bracket, captures => ($captures =~ /\S/ ? 1 : 0), open => $brace, close => $end, coroutine => 0 };
    }

    # Each co_ keyword belongs to the innermost of these lambdas around it.
    while ($text =~ /\bco_(?:await|return|yield)\b/g) {
        my $at = $-[0];
        my $inner;
        for my $l (@lambdas) {
            next unless $l->{open} < $at && $at < $l->{close};
            $inner = $l if !defined $inner || $l->{open} > $inner->{open};
        }
        $inner->{coroutine} = 1 if defined $inner;
    }

    for my $l (@lambdas) {
        next unless $l->{captures} && $l->{coroutine};
        my $line = 1 + (substr($text, 0, $l->{start}) =~ tr/\n//);
        print "$file:$line: a capturing lambda is itself a coroutine; its captures die with the closure while it waits. Write a member or free coroutine that takes them as parameters\n";
        $bad = 1;
    }
}
exit $bad;
' "${files[@]}" || { echo "check_coroutine_lambdas: the lambdas above capture and are coroutines" >&2; exit 1; }
