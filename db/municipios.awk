# Turns municipios.csv (UTF-8, "ID;NOME;IDUF" with a header line) into the
# INSERTs of MUNICIPIOS, to be loaded with isql-fb -ch UTF8:
#   awk -f db/municipios.awk db/municipios.csv | isql-fb -ch UTF8 ... DATABASE
# Rows go in blocks of 200 inserts: one statement per row takes several
# times longer. Names such as "Olho d'Agua do Borges" carry a quote,
# doubled for SQL.
BEGIN {
    FS = ";"
    print "SET BAIL ON;"
    print "SET TERM ^ ;"
}
{ sub(/\r$/, "") }
NR == 1 {
    if ($0 != "ID;NOME;IDUF") {
        print "municipios.awk: unexpected header: " $0 > "/dev/stderr"
        failed = 1
        exit 1
    }
    next
}
NF != 3 || $1 !~ /^[0-9]+$/ || $3 !~ /^[A-Z][A-Z]$/ {
    print "municipios.awk: bad line " NR ": " $0 > "/dev/stderr"
    failed = 1
    exit 1
}
{
    if (n % 200 == 0)
        print "EXECUTE BLOCK AS BEGIN"
    nome = $2
    gsub(/'/, "''", nome)
    printf "INSERT INTO MUNICIPIOS (ID, NOME, IDUF) VALUES (%s, '%s', '%s');\n", $1, nome, $3
    if (++n % 200 == 0)
        print "END^"
}
END {
    if (failed)
        exit 1
    if (n % 200 != 0)
        print "END^"
    print "SET TERM ; ^"
    print "COMMIT;"
}
