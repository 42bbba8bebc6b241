#!/usr/bin/env bash
# The store's set-up page shows db/grants.sql and db/trava.sql whole, for an IT person without the repository at
# hand: its copies must say what the scripts do, statement for statement.
#
#   tests/scripts/DocumentedSqlTest.sh REPOSITORY
set -uo pipefail
repo=$1
page=$repo/docs/instalacao-na-loja.md

# The statements of SQL text, one a line, without comments, SET lines or layout, in upper case.
statements() {
    perl -0777 -pe 's{/\*.*?\*/}{}gs' | tr '\n' ' ' | tr -s ' \t' ' ' | tr ';' '\n' \
        | sed 's/^ *//;s/ *$//;s/( /(/g;s/ )/)/g' | grep -v '^$' | grep -iv '^SET ' | tr '[:lower:]' '[:upper:]'
}
# The indented blocks of the page (its code), each as its statements.
page_blocks() {
    awk '/^    / { sub(/^    /, ""); print; next } { print ";" }' "$page" | statements
}

failed=0
for script in grants.sql trava.sql; do
    statements < "$repo/db/$script" > /tmp/documented-sql-script.$$
    page_blocks > /tmp/documented-sql-page.$$
    # The script's statements, in order, one after the other somewhere in the page.
    if ! awk 'BEGIN { n = 0; i = 0 } NR == FNR { want[n++] = $0; next }
              $0 == want[i] { i++ } i == n { found = 1; exit } END { exit !found }' \
        /tmp/documented-sql-script.$$ /tmp/documented-sql-page.$$; then
        echo "FAILED: docs/instalacao-na-loja.md does not show db/$script as it is; the script's statements:"
        cat /tmp/documented-sql-script.$$
        failed=1
    fi
done
rm -f /tmp/documented-sql-script.$$ /tmp/documented-sql-page.$$
[ "$failed" = 0 ] && echo "the page shows db/grants.sql and db/trava.sql as they are"
exit "$failed"
