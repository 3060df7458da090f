#!/bin/sh
# The shared library exports the seven li functions and nothing else.
set -eu
expected="liAnalyzeDocumentText liCloseLanguage liCreateLanguageIdentifier liDeleteLanguageIdentifier liEndDocument liOpenLanguage liStartDocument"
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
echo "exports exactly: $actual"
