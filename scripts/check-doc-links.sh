#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks every relative Markdown link and every #anchor in README.md,
# CONTRIBUTING.md and docs/*.md: the file must exist and the anchor must be
# one that GitHub makes from a heading of that file (lower case, spaces to
# "-", punctuation dropped, Japanese kept, "-1", "-2"... for repeats).
# Links inside code blocks and code spans are not links and are skipped.
# Prints each broken link with its file and line, and fails if there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
shopt -s nullglob
files=(README.md CONTRIBUTING.md docs/*.md)

# perl is part of every Debian system (perl-base), so this runs before any
# package is installed.
perl -CSDA -Mstrict -Mwarnings -e '
    use File::Basename qw(dirname);
    my %anchors;    # file -> { anchor -> 1 }, made on first use
    sub slug {
        my ($text) = @_;
        $text =~ s/!?\[([^\]]*)\]\([^)]*\)/$1/g;    # a link in a heading counts by its text
        $text =~ s/<[^>]*>//g;
        $text = lc $text;
        $text =~ s/[^\p{L}\p{M}\p{N}\p{Pc} \-]//g;
        $text =~ s/ /-/g;
        return $text;
    }
    sub anchors_of {
        my ($file) = @_;
        return $anchors{$file} if $anchors{$file};
        my (%seen, %set);
        open my $in, "<", $file or die "cannot read $file: $!\n";
        my $fence = 0;
        while (my $line = <$in>) {
            if ($line =~ /^\s*(```|~~~)/) { $fence = !$fence; next; }
            next if $fence;
            next unless $line =~ /^#{1,6}\s+(.*?)\s*#*\s*$/;
            my $base = slug($1);
            my $name = $base;
            $name = $base . "-" . $seen{$base} if exists $seen{$base};
            $seen{$base}++;
            $set{$name} = 1;
        }
        close $in;
        return $anchors{$file} = \%set;
    }
    sub unescape {
        my ($s) = @_;
        $s =~ s/%([0-9A-Fa-f]{2})/chr(hex $1)/ge;
        utf8::decode($s);
        return $s;
    }
    my $broken = 0;
    for my $file (@ARGV) {
        open my $in, "<", $file or die "cannot read $file: $!\n";
        my $fence = 0;
        while (my $line = <$in>) {
            if ($line =~ /^\s*(```|~~~)/) { $fence = !$fence; next; }
            next if $fence;
            (my $text = $line) =~ s/`[^`]*`//g;
            while ($text =~ /!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)/g) {
                my $target = $1;
                next if $target =~ m{^[a-z][a-z0-9+.-]*:}i;    # http:, mailto: and the like
                my ($path, $anchor) = split /#/, $target, 2;
                my $dest = $file;
                if (length $path) {
                    # Joined as the path is written, "./" and doubled slashes taken out.
                    $dest = dirname($file) . "/" . unescape($path);
                    $dest =~ s{/(?:\./)+}{/}g;
                    $dest =~ s{/{2,}}{/}g;
                    $dest =~ s{^\./}{};
                    $dest =~ s{/\.?$}{};
                    unless (-e $dest) {
                        print "$file:$.: broken link: $target (no such file: $dest)\n";
                        $broken++;
                        next;
                    }
                }
                next unless defined $anchor && length $anchor;
                if ($dest !~ /\.md$/i || -d $dest) {
                    print "$file:$.: broken link: $target (an anchor into a file that is not Markdown)\n";
                    $broken++;
                    next;
                }
                my $wanted = unescape($anchor);
                unless (anchors_of($dest)->{$wanted}) {
                    print "$file:$.: broken link: $target (no heading in $dest makes the anchor #$wanted)\n";
                    $broken++;
                }
            }
        }
        close $in;
    }
    if ($broken) {
        print "$broken broken link(s) in the documentation\n";
        exit 1;
    }
' "${files[@]}"
echo "documentation links: all good"
