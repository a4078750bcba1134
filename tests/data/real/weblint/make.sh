#!/bin/sh
# Regenerates weblint.log from the small broken pages beside it with the
# HTML::Lint library of a Debian 12 machine (libhtml-lint-perl 2.32), driven
# the way its weblint program drives it: one checker per file, named with
# newfile, every error printed with as_string.
cd "$(dirname "$0")"
export LC_ALL=C
perl -MHTML::Lint -e '
  for my $f (@ARGV) {
    my $lint = HTML::Lint->new;
    $lint->newfile($f);
    $lint->parse_file($f);
    print $_->as_string, "\n" for $lint->errors;
  }' page.html "My Site/index.html" frag.html > weblint.log 2>&1
