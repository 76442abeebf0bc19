#!/usr/bin/env bash
# Authenticode: scripts/windows-sign.sh signs a program with a (test) code-signing certificate;
# osslsigncode verifies the signature against that certificate, and refuses an unsigned copy,
# a signed copy changed afterwards, and the signature against another certificate.
set -euo pipefail
top="$1" program="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
certificate() { # certificate NAME
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$1/O=VEXCD" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$work/$1-key.pem" -out "$work/$1.pem" 2>/dev/null
}
certificate "Chronalis test"
certificate "Other signer"
verify() { osslsigncode verify -CAfile "$work/$1.pem" -in "$2" >"$work/verify.log" 2>&1; }
failed=0
expect() { # expect ok|refused WHAT COMMAND...
  local want=$1 what=$2; shift 2
  if "$@"; then got=ok; else got=refused; fi
  if [ "$got" = "$want" ]; then echo "ok   $what"; else echo "FAIL $what: $got"; cat "$work/verify.log"; failed=1; fi
}

cp "$program" "$work/signed.exe"
cp "$program" "$work/unsigned.exe"
bash "$top/scripts/windows-sign.sh" "$work/Chronalis test.pem" "$work/Chronalis test-key.pem" "$work/signed.exe"
expect ok "the signed program verifies" verify "Chronalis test" "$work/signed.exe"
grep -q "Chronalis test" "$work/verify.log" || { echo "FAIL the signer's name is not in the signature"; failed=1; }
expect refused "an unsigned program" verify "Chronalis test" "$work/unsigned.exe"
expect refused "another certificate" verify "Other signer" "$work/signed.exe"
cp "$work/signed.exe" "$work/changed.exe"
# One byte of the code section changed after signing.
offset=$(($(x86_64-w64-mingw32-objdump -h "$work/changed.exe" | awk '$2 == ".text" {print "0x" $6; exit}') + 4096))
printf '\xcc' | dd of="$work/changed.exe" bs=1 seek="$offset" conv=notrunc status=none
expect refused "a program changed after signing" verify "Chronalis test" "$work/changed.exe"
exit "$failed"
