#!/usr/bin/perl
# Every option that the README and the guides name for velmir-host or
# velmir-lsp is one that the program's --help lists, read at test time, so
# that docs and program cannot drift apart as options come and go.
# An option belongs to the command it is written in: a code span or code
# line that starts with velmir-host (or with an option, as in `--jobs 1`)
# names the host's, one that starts with velmir-lsp the server's, and one
# that starts with any other program (git, cmake, valgrind) names that
# program's, which are not ours to check. Prose outside code is the host's.
# Usage: option_names_test.pl HOST LSP SOURCE_TREE
use strict;
use warnings;

my ($host, $lsp, $source) = @ARGV;
die "usage: $0 HOST LSP SOURCE_TREE\n" unless defined $source;
# Read at test time, so that a guide added later is checked too.
my @docs = ("$source/README.md", sort glob("$source/docs/*.md"));

my %listed = (host => help_options($host), lsp => help_options($lsp));
my $failed = 0;

# The options a program's --help lists, as a set.
sub help_options {
  my ($program) = @_;
  my $help = `"$program" --help`;
  die "$program --help failed with status $?\n" if $? != 0;
  my %options = map { $_ => 1 } $help =~ /(?:^|[ ,])(--?[a-z][a-z0-9-]*)/mg;
  return \%options;
}

# Which program a command's options belong to, from its first word.
sub owner {
  my ($command) = @_;
  my @words = grep { $_ ne '$' && !/^[A-Za-z_][A-Za-z0-9_]*=/ } split ' ', $command;
  return 'other' unless @words;
  return 'host' if $words[0] =~ m{^(?:.*/)?velmir-host(?:\.exe)?$} || $words[0] =~ /^--[a-z]/;
  return 'lsp' if $words[0] =~ m{^(?:.*/)?velmir-lsp(?:\.exe)?$};
  return 'other';
}

sub check {
  my ($doc, $line, $program, $text) = @_;
  return if $program eq 'other';
  for my $option ($text =~ /(?<![\w-])(--[a-z][a-z0-9-]*)/g) {
    next if $listed{$program}{$option};
    my $name = $program eq 'host' ? 'velmir-host' : 'velmir-lsp';
    print STDERR "$doc:$line: $option is not an option of $name --help\n";
    $failed = 1;
  }
}

# A command line or code span, cut into the commands of a pipeline or list.
sub check_commands {
  my ($doc, $line, $code) = @_;
  check($doc, $line, owner($_), $_) for split /\|\||&&|[|;<>()]/, $code;
}

sub check_paragraph {
  my ($doc, $line, $text) = @_;
  $text =~ s/`([^`]*)`/check_commands($doc, $line, $1), ' '/ge;
  check($doc, $line, 'host', $text);
}

for my $doc (@docs) {
  open(my $in, '<', $doc) or die "$doc: $!\n";
  # An indented block begins after a blank line and ends at the first line
  # that is neither indented nor blank.
  my ($fenced, $indented, $code, $paragraph, $start, $blank) = (0, 0, '', '', 0, 1);
  while (my $text = <$in>) {
    chomp $text;
    if ($text =~ /^\s*```/) {
      $fenced = !$fenced;
    } elsif ($fenced || ($text =~ /^ {4}/ && ($indented ||= $blank))) {
      # Code: a comment is for people, a trailing backslash continues the command.
      $text =~ s/(^|\s)#.*//;
      $code .= $text;
      if ($code !~ s/\\\s*$/ /) { check_commands($doc, $., $code); $code = ''; }
    } elsif ($text =~ /^\s*$/) {
      check_paragraph($doc, $start, $paragraph) if $paragraph ne '';
      $paragraph = '';
    } else {
      $indented = 0;
      $start = $. if $paragraph eq '';
      $paragraph .= "$text\n";
    }
    $blank = $text =~ /^\s*$/;
  }
  check_paragraph($doc, $start, $paragraph) if $paragraph ne '';
  close($in) or die "$doc: $!\n";
}
exit $failed;
