#pragma once
// The store's data as the program reaches it: the connection, its transactions and every query, wired once.

#include "generation/CadastrarNota.h"
#include "generation/Totais.h"
#include "items/Gerador.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// The one connection to the store's database and everything the program reads and writes through it, each object
// under the name the window's data components carry: four transactions (a read-only one that every query without
// its own uses, one that stores each posted item, one for the statement query, and one only the execution frame
// starts and ends), the company defaults, the note types, the pending items with their update object and item
// numbers, the products, the note totals, the statement query and the registration procedure, each with its
// statement. It knows no widget: the main window holds one for the program's whole life and lends it to a run or a
// preview, which use it alone while they last; tests and benchmarks construct their own.
class DadosDaLoja
{
public:
    DadosDaLoja();
    DadosDaLoja(const DadosDaLoja&) = delete;
    DadosDaLoja& operator=(const DadosDaLoja&) = delete;

    // Once the connection is open: the company defaults and the note types read, the pending items of the program's
    // cash register open. Database errors propagate, the step that failed and those after it not done.
    void abrir();

    // SPEDREGIMETRIBUTARIO of the company defaults row as text; empty before abrir().
    std::string regime();
    // The same, the row read again: the regime as the database has it now.
    std::string regimeAgora();
    // ENTERPARAPESQUISAR of the company defaults row as text; empty before abrir().
    std::string enterParaPesquisar();

    struct TipoDeNota
    {
        int codigo = 0;
        std::string descricao;
    };
    // The note types in their order (CODIGO), as the list offers them; none before abrir().
    std::vector<TipoDeNota> tiposDeNota();
    bool temTiposDeNota() const { return TBTipoNota.active() && !TBTipoNota.isEmpty(); }
    // Makes the note type at `posicao` of that order the current one, which a note takes.
    void selecionarTipoNota(std::size_t posicao);
    // What a note takes from the store: the current note type's CODIGO and CFOPMESMOESTADO (left as they are before
    // abrir()) and the company's regime.
    void completar(DadosNota& nota);

    // The size in characters that the registration procedure declares for INFORMACOESADICIONAIS; 0 when it is no
    // text or the procedure does not declare it.
    unsigned tamanhoInformacoesAdicionais();
    // The characters the registration's TELEFONE parameter holds, as this store declares it (0: not found): 14
    // takes a mobile's nine digits, "(19)98765-4321".
    unsigned tamanhoTelefone();

    // The series of a run: that of the latest own model-55 note, "1" when there is none or it is blank. Through the
    // statement query, whose text it replaces; LerSerieSemEscrever reads it in the read-only transaction instead.
    std::string LerSerie();
    std::string LerSerieSemEscrever();
    // Deletes the pending items of the program's cash register (and only those), through the statement query, and
    // refreshes TBAuxCadNota.
    void LimparTabelasAuxiliares();
    // The ITEM of every pending item of the program's cash register in the table now, through the statement query.
    std::unordered_set<std::int64_t> ItensPendentesAgora();
    // The totals of the pending items of the program's cash register.
    TTotaisNota Atualizavalores();
    // Ends the transactions that hold nothing to lose: the read-only one and the two whose statements the server
    // commits as they run. Left open and idle while a run goes on, any of them keeps the server from collecting
    // the record versions of everything after it (the items each note removes), and every later note pays for
    // walking through them; Firebird 4 counts even a read-only one. A statement that needs one starts it again.
    void EncerrarTransacoesOciosas();

    db::Connection Connquintavo;
    db::Transaction TransReadOnly {Connquintavo};
    db::Transaction TransReadWrite {Connquintavo};
    db::Transaction TransQExec {Connquintavo};
    db::Transaction TransCadastraNota {Connquintavo};
    db::Query TBPadrao {Connquintavo};
    db::Query TBTipoNota {Connquintavo};
    db::Query TBAuxCadNota {Connquintavo};
    db::UpdateSql UPAuxCadNota {Connquintavo};
    Gerador gerador {Connquintavo}; // the pending items' numbers
    db::Query TBProdutos {Connquintavo};
    db::Query TBCalculaValores {Connquintavo};
    db::Query QExec {Connquintavo};
    db::StoredProc ProcCadastraNota {Connquintavo};
};
