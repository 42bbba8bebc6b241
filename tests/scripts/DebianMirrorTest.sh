#!/usr/bin/env bash
# The Debian mirror scripts/firebird4.sh takes from apt source files: sample files of both formats as machines have
# them, and a table of which files, in apt's order, give which mirror for which release.
#
#   tests/scripts/DebianMirrorTest.sh scripts/firebird4.sh
set -uo pipefail
script=$(realpath "$1")
samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT

# --- the sample files ----------------------------------------------------------------------------------------
# As Debian 12's installer writes it: the disc commented out, deb-src, security and updates beside the archive.
cat > "$samples/bookworm.list" <<'S'
# deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_ - Official amd64 DVD Binary-1 with firmware 20240210-11:28]/ bookworm contrib main non-free-firmware

deb-src http://{fontes-loja}/debian/ bookworm main non-free-firmware
deb http://{seguranca-loja}/debian-security bookworm-security main non-free-firmware
deb http://{espelho-loja}/debian/ bookworm main non-free-firmware
deb http://{espelho-loja}/debian/ bookworm-updates main non-free-firmware
S
# The disc still on, options in brackets (with blanks inside, too), a comment after the entry.
cat > "$samples/disco.list" <<'S'
deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_ - Official amd64 DVD Binary-1 20240210-11:28]/ bookworm contrib main
deb [ arch=amd64 ] http://{seguranca-empresa}/debian-security/ bookworm-security main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] https://{espelho-empresa}/debian bookworm contrib main # o da empresa
S
# Other vendors' repositories: the release with another component, a suite of their own, no release at all.
cat > "$samples/terceiros.list" <<'S'
deb [arch=amd64] https://{pacotes-fornecedor}/linux/debian bookworm stable
deb http://{banco-fornecedor}/apt bookworm-pgdg main
deb [signed-by=/usr/share/keyrings/node.gpg] https://{node-fornecedor}/node_20.x nodistro main
S
# A suite named by its class rather than by its release.
cat > "$samples/estavel.list" <<'S'
deb http://{espelho-estavel}/debian stable main contrib
S
# Debian 13's deb822 file: binary and source in one stanza, two suites, then security.
cat > "$samples/debian.sources" <<'S'
Types: deb deb-src
URIs: http://{espelho-trixie}/debian/
Suites: trixie trixie-updates
Components: main non-free-firmware
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://{seguranca-trixie}/debian-security/
Suites: trixie-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
S
# deb822 as a company writes it: a stanza turned off, one of sources only, then field names in lower case, comments
# inside the stanza, two URIs of which the first is a disc, tabs, and the key itself in the last field, the file
# ending inside it.
cat > "$samples/empresa.sources" <<'S'
Types: deb
URIs: http://{desligado-empresa}/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb-src
URIs: http://{fontes-empresa}/debian
Suites: bookworm
Components: main

# o espelho da empresa, com a chave embutida
types:	deb
# um comentário no meio da estrofe
uris: cdrom:/media/cdrom/	http://{espelho-interno}:3142/debian
suites: bookworm
components: contrib main
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gUzyesIPD
 -----END PGP PUBLIC KEY BLOCK-----
S

# The samples name no host: each {name} becomes a name under a domain made for this run, which no network knows.
dominio="teste-$$-$RANDOM.invalid"
hosts() { sed -E "s/\{([a-z-]+)\}/\1.$dominio/g"; }
for f in "$samples"/*; do
    hosts < "$f" > "$f.tmp" && mv "$f.tmp" "$f"
done

# --- the table -----------------------------------------------------------------------------------------------
# RELEASE | FILES, in apt's order | the mirror, or "-" where none serves
cases=(
    "bookworm | bookworm.list | http://{espelho-loja}/debian"
    "bookworm | disco.list | https://{espelho-empresa}/debian"
    "bookworm | terceiros.list | -"
    "bookworm | terceiros.list bookworm.list | http://{espelho-loja}/debian"
    "trixie | debian.sources | http://{espelho-trixie}/debian"
    "bookworm | debian.sources | -"
    "bookworm | empresa.sources | http://{espelho-interno}:3142/debian"
    "bookworm | bookworm.list empresa.sources | http://{espelho-loja}/debian"
    "bookworm | empresa.sources bookworm.list | http://{espelho-interno}:3142/debian"
    "bookworm | debian.sources disco.list | https://{espelho-empresa}/debian"
    "bookworm | estavel.list | http://{espelho-estavel}/debian"
    "bookworm | estavel.list bookworm.list | http://{espelho-loja}/debian"
    "bookworm | terceiros.list estavel.list | http://{espelho-estavel}/debian"
)

failed=() # the rows that failed, each once
fail() {
    echo "FAILED: $*"
    [[ " ${failed[*]} " == *" $case "* ]] || failed+=("$case")
}
trim() { sed 's/^[[:space:]]*//;s/[[:space:]]*$//' <<< "$1"; }

for case in "${!cases[@]}"; do
    row=${cases[$case]}
    IFS='|' read -r release files expected <<< "$row"
    release=$(trim "$release")
    expected=$(trim "$expected" | hosts)
    read -ra names <<< "$files"
    paths=()
    for n in "${names[@]}"; do paths+=("$samples/$n"); done
    said=$(VELMORA_DEBIAN_MIRROR= bash "$script" mirror "$release" "${paths[@]}" 2> "$samples/stderr")
    rc=$?
    if [ "$expected" = - ]; then
        [ "$rc" -ne 0 ] || fail "[$row] gave $said where no mirror serves"
        [ -z "$said" ] || fail "[$row] printed $said"
        grep -q "no Debian mirror for $release" "$samples/stderr" || fail "[$row] said: $(cat "$samples/stderr")"
    else
        [ "$rc" -eq 0 ] || fail "[$row] failed ($rc): $(cat "$samples/stderr")"
        [ "$said" = "$expected" ] || fail "[$row] gave \"$said\""
    fi
done

# The variable overrides the machine's sources, and then no file is read.
case=override
escolhido=$(hosts <<< "http://{escolhido}/debian")
said=$(VELMORA_DEBIAN_MIRROR=$escolhido bash "$script" mirror 2>&1)
[ "$said" = "$escolhido" ] || fail "VELMORA_DEBIAN_MIRROR: gave \"$said\""

if [ ${#failed[@]} -gt 0 ]; then
    echo "${#failed[@]} of $((${#cases[@]} + 1)) cases failed"
    exit 1
fi
echo "all $((${#cases[@]} + 1)) cases passed"
