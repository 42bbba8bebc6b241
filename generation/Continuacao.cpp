// The rules around a database's runs: its record offered at start-up, continued or given up, the history, and what the
// operator is told and asked.
#include "generation/Continuacao.h"

#include "generation/DecisaoDaNota.h"
#include "generation/GeracaoNoBanco.h"
#include "generation/Relogio.h"
#include "generation/Textos.h"
#include "generation/TravaGeracao.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <algorithm>
#include <exception>

namespace {

// Reconciles what this workstation's record says of a run with what the database's tables say, and
// turns the result into messages, questions and the inputs of the next run. retomar comes first,
// since it creates the record and the history that the other methods share. podeLancar and
// continuar then decide whether a run may start, concluir reports how it ended and closes the
// record when nothing is left open, and estado and the list methods answer the window from the
// same members. A record is worked on only under its lock, and m_outraJanela remembers that
// another window has it.
std::string SobreAIncerta(int numero, std::size_t produtos)
{
    return " A nota " + std::to_string(numero) + " pode ter sido cadastrada: confira no sistema (seus "
        + Contagem(produtos) + " produto(s) ficam fora da continuação).";
}

// Like the other fragments about one note, it begins with a blank because it is appended to a text
// whose last sentence is already closed.
std::string SobreARetida(int numero, std::size_t produtos)
{
    return " O servidor ainda mantém o cadastro da nota " + std::to_string(numero)
        + ", que a conexão perdida fazia: ela se decide sozinha assim que o servidor soltar essa conexão (seus "
        + Contagem(produtos) + " produto(s) ficam fora da continuação até lá).";
}

std::string SobreASemResposta(int numero, std::size_t produtos)
{
    return " O banco de dados não respondeu sobre a nota " + std::to_string(numero) + " (seus " + Contagem(produtos)
        + " produto(s) ficam fora da continuação até ele responder).";
}

std::string SobreASemDireito(int numero, std::size_t produtos)
{
    return " O banco de dados recusou dizer da nota " + std::to_string(numero)
        + " por falta de um direito do usuário do banco de dados (seus " + Contagem(produtos)
        + " produto(s) ficam fora da continuação até o administrador dar esse direito).";
}

std::string SobreASemLinha(int numero, std::size_t produtos)
{
    return std::string(" A geração não está mais na tabela ") + kTabelaDeGeracoes + ", e o banco de dados não diz mais "
        + "se a nota " + std::to_string(numero) + " foi cadastrada: confira no sistema (seus " + Contagem(produtos)
        + " produto(s) ficam fora da continuação).";
}

// A note still undecided, as the database last answered for it: waiting for the database, or left to the operator.
std::string SobreAPendente(int numero, std::size_t produtos, DesfechoPerda desfecho)
{
    // An outcome not named here gets the wording that sends the operator to look the note up,
    // which holds whatever became of it. desfechoDe in concluir falls back on Incerta for the same
    // end.
    switch (desfecho) {
    case DesfechoPerda::Retida:
        return SobreARetida(numero, produtos);
    case DesfechoPerda::SemResposta:
        return SobreASemResposta(numero, produtos);
    case DesfechoPerda::SemDireito:
        return SobreASemDireito(numero, produtos);
    case DesfechoPerda::SemLinha:
        return SobreASemLinha(numero, produtos);
    default:
        return SobreAIncerta(numero, produtos);
    }
}

std::string SobreARemovida(int numero)
{
    return " A nota " + std::to_string(numero)
        + " não foi cadastrada: o banco de dados não tem o registro dela, e os itens dela foram apagados por outro "
          "programa ou outra estação; seus produtos voltaram para os que ficaram sem nota.";
}

// A run's row gone from the database, for a run that wrote it.
std::string PerguntaSemLinha(const std::string& quando)
{
    return "A geração de notas interrompida, iniciada em " + DataHora(quando) + ", não está mais na tabela "
        + kTabelaDeGeracoes
        + " do banco de dados: a linha dela foi apagada, e o banco de dados não diz mais quais notas dela foram "
          "cadastradas. Confira no sistema de gestão antes de continuar.\n\nContinuar mesmo assim? Sim: as notas "
          "dela são decididas pelos itens que ficaram, como num banco de dados sem a tabela.";
}

// Both callers have ruled out EmAndamento before, so whatever is not Concluida reads as given up.
std::string SobreAEncerradaNoBanco(const std::string& quando, SituacaoDaGeracao situacao)
{
    return "A geração de notas interrompida, iniciada em " + DataHora(quando) + ", foi "
        + (situacao == SituacaoDaGeracao::Concluida ? "concluída" : "descartada")
        + " no banco de dados, por esta ou por outra estação: nada dela é continuado aqui.";
}

// The history's line of a run completed, as the database has it.
GeracaoConcluida ConcluidaDoBanco(const GeracaoNoBanco& g)
{
    // Filled by position: the values must follow the member order of GeracaoConcluida, and two
    // texts swapped would still compile.
    return {g.encerradaEm, g.destinatario, g.cpfCnpj, g.perfil, g.descricaoTipo, static_cast<std::size_t>(g.notas),
        g.produtosEmNotas, g.total};
}

// Rights named as rights: which, on which table, for which user, and the lines the administrator runs, one per
// table.
std::string SobreOsDireitos(const std::string& usuario, const std::vector<DireitoQueFalta>& direitos)
{
    // Rights are grouped by table in a vector, not a map, so the tables keep the order in which
    // they first appear. SELECT on A, SELECT on B and INSERT on A give A with two rights, then B
    // with one.
    std::vector<std::pair<std::string, std::vector<std::string>>> porTabela;
    for (const DireitoQueFalta& d : direitos) {
        auto it = std::find_if(porTabela.begin(), porTabela.end(), [&](const auto& t) { return t.first == d.tabela; });
        if (it == porTabela.end())
            porTabela.push_back({d.tabela, {d.direito}});
        else
            it->second.push_back(d.direito);
    }
    // Puts `ultimo` before the last part and a comma between the others: three parts with " e "
    // give "a, b e c", two give "a e b", and a single one stands bare.
    auto juntar = [](const std::vector<std::string>& partes, const char* ultimo) {
        std::string texto;
        for (std::size_t i = 0; i < partes.size(); ++i)
            texto += (i == 0 ? "" : i + 1 == partes.size() ? ultimo : ", ") + partes[i];
        return texto;
    };
    std::vector<std::string> faltas;
    std::string linhas;
    for (const auto& [tabela, deTabela] : porTabela) {
        faltas.push_back(
            (deTabela.size() == 1 ? "o direito " : "os direitos ") + juntar(deTabela, " e ") + " na tabela " + tabela);
        // The same rights again, joined by commas throughout because this line is SQL to be run as
        // it stands. The line break comes first, so each grant starts on a line of its own under
        // the sentence.
        linhas += "\nGRANT " + juntar(deTabela, ", ") + " ON " + tabela + " TO USER " + usuario + ";";
    }
    return "O usuário " + usuario + " do banco de dados não tem " + juntar(faltas, " e ")
        + ", que a geração de notas usa: nada foi gravado. Peça ao administrador do banco de dados que execute:\n"
        + linhas;
}

const char* kOutraJanela = "Outra janela do Velmora neste computador está trabalhando na geração interrompida deste "
                           "banco de dados: use aquela janela para continuá-la ou descartá-la, ou feche-a.";

std::string MotivoDeixado(ProdutoDeixado::Motivo m)
{
    switch (m) {
    case ProdutoDeixado::Motivo::ForaDoCadastro:
        return "não está mais no cadastro";
    case ProdutoDeixado::Motivo::SemEstoque:
        return "sem estoque agora";
    case ProdutoDeixado::Motivo::ValorAbaixoDeUmCentavo:
        return "valor abaixo de um centavo";
    }
    // Reached only by a value outside the three above. With no default in the switch, a compiler
    // can warn when a new reason is added and not worded here.
    return {};
}

// The notes' places as the operator reads them: "3", "3 e 4", "3 a 7".
std::string Numeros(const std::vector<NotaCadastrada>& notas)
{
    // front() and back() are undefined on an empty vector.
    if (notas.empty())
        return {};
    const int primeira = notas.front().numero;
    const int ultima = notas.back().numero;
    if (primeira == ultima)
        return std::to_string(primeira);
    // Only the first and the last number are read, so the range is true as long as the notes stand
    // in rising order without a gap.
    return std::to_string(primeira) + (ultima == primeira + 1 ? " e " : " a ") + std::to_string(ultima);
}

// What the run registered: its notes, their products and their total.
std::string Resumo(const ResultadoGeracao& r, const char* quem)
{
    // No notes, no sentence: callers append the result without asking first.
    if (r.notas.empty())
        return {};
    std::size_t produtos = 0;
    Currency total;
    for (const auto& n : r.notas) {
        produtos += n.produtos.size();
        total += n.total;
    }
    return std::string(" ") + quem + " " + Contagem(r.notas.size()) + " nota(s) ("
        + (r.notas.size() == 1 ? "nota " : "notas ") + Numeros(r.notas) + "), com " + Contagem(produtos)
        + " produto(s), total " + Reais(total) + ".";
}

// What a continuation did not take of its list, and what it could not have taken.
std::string SobreAContinuacao(const ResultadoGeracao& r)
{
    // Limits how many products the message names; the count at its head still covers them all.
    // With 42 left out, 30 are named and the text ends with "e mais 12".
    constexpr std::size_t kMostrados = 30;
    std::string texto;
    if (!r.deixados.empty()) {
        texto += " " + Contagem(r.deixados.size()) + " produto(s) da lista ficaram de fora, sem nota: ";
        for (std::size_t i = 0; i < r.deixados.size() && i < kMostrados; ++i) {
            const auto& d = r.deixados[i];
            texto += (i ? "; " : "") + d.codigo + (d.nome.empty() ? std::string() : " " + d.nome) + " ("
                + MotivoDeixado(d.motivo) + ")";
        }
        if (r.deixados.size() > kMostrados)
            texto += "; e mais " + Contagem(r.deixados.size() - kMostrados);
        texto += ".";
    }
    if (r.foraDaLista == 0)
        texto += " Todos os produtos com estoque agora já faziam parte da geração interrompida.";
    else
        texto += " " + Contagem(r.foraDaLista)
            + " produto(s) com estoque não faziam parte da geração interrompida e não entraram em nota.";
    return texto;
}

} // namespace

// Names the first thing that keeps `agora` from being the same run as `antes`, or nothing when
// they agree. When several changed, the order of kCamposDaNota decides which one the operator
// hears of. The date and the regime are not compared here: continuar takes today's date and checks
// the regime against the database itself.
std::optional<std::string> PrimeiraDiferenca(const EntradasGeracao& antes, const EntradasGeracao& agora)
{
    // Each entry pairs a caption with a pointer to a member of DadosNota, so a text added to the
    // table is compared here with no further code. The comparison is exact: one blank more counts
    // as a change.
    for (const CampoDaNota& c : kCamposDaNota)
        if (antes.nota.*c.texto != agora.nota.*c.texto)
            return std::string(c.rotulo);
    if (antes.nota.perfil != agora.nota.perfil)
        return std::string("Perfil da Nota");
    // By code and not by description, so a note type that was merely renamed is still the same
    // one.
    if (antes.nota.codigoTipoNota.asInteger() != agora.nota.codigoTipoNota.asInteger())
        return std::string("Tipo de Nota Fiscal");
    if (antes.destacarIcms != agora.destacarIcms)
        return std::string("Destacar ICMS");
    return std::nullopt;
}

// Reads nothing yet: the record and the history are created by retomar, and the methods that may
// run before it test for them.
Continuacao::Continuacao(
    std::string pasta, db::Connection& conexao, Interlocutor& interlocutor, std::chrono::milliseconds espera)
    : m_pasta(std::move(pasta))
    , m_conexao(conexao)
    , m_interlocutor(interlocutor)
    , m_espera(espera)
{
}

std::vector<GeracaoConcluida> Continuacao::historico() const
{
    // Where the store has the tables, every workstation's runs; the file keeps this one's, for a store without.
    if (m_comTabelas) {
        // When the tables cannot be read, the file answers instead. What was collected up to the
        // exception is dropped with it, so the two sources are never mixed in one list.
        try {
            std::vector<GeracaoConcluida> v;
            for (const GeracaoNoBanco& g : GeracoesConcluidas(m_conexao))
                v.push_back(ConcluidaDoBanco(g));
            return v;
        } catch (const std::exception&) {
        }
    }
    // Before retomar there is no history object, and the answer is an empty list.
    return m_historico ? m_historico->ler() : std::vector<GeracaoConcluida> {};
}

// Runs `trabalho` against the database and turns one kind of failure, a right the user lacks, into
// a message and the answer false. The refusal is only noted inside the work and said afterwards,
// because naming the rights takes a second round of queries. On false the work stopped where it
// was refused, so what it was to fill in may be incomplete.
bool Continuacao::noBanco(const std::function<void()>& trabalho)
{
    bool recusado = false;
    m_interlocutor.trabalhar([&] {
        try {
            trabalho();
        } catch (const db::DbError& falha) {
            // Any other database error, a lost connection for one, goes on to the caller;
            // continuar catches it to say so in its own words.
            if (!RecusaPorDireito(falha))
                throw;
            recusado = true;
        }
    });
    if (!recusado)
        return true;
    std::string texto;
    m_interlocutor.trabalhar([&] {
        db::Query quem(m_conexao);
        // RDB$DATABASE has exactly one row, which makes it the usual Firebird source for a value
        // that belongs to no table.
        quem.setSql("SELECT CURRENT_USER AS USUARIO FROM RDB$DATABASE");
        quem.open();
        const std::string usuario = quem.field(0).asString();
        quem.close();
        texto = SobreOsDireitos(usuario, DireitosQueFaltam(m_conexao, m_comTabelas));
    });
    m_interlocutor.mostrar(texto);
    return false;
}

// The answer says whether the database could be asked, not whether a run exists: that is told by
// `outra`, left empty when there is none. A store without the tables answers true at once, as it
// has no such run to know of.
bool Continuacao::geracaoDoBancoEmAndamento(std::optional<GeracaoNoBanco>& outra)
{
    if (!m_comTabelas)
        return true;
    return noBanco([&] {
        const std::vector<GeracaoNoBanco> emAndamento = GeracoesEmAndamento(m_conexao);
        // Of several runs under way the last of the list counts; retomarDoBanco picks the same
        // one.
        if (!emAndamento.empty())
            outra = emAndamento.back();
    });
}

// Tells whether the record's run should have a row in the database: the tables exist, the run
// carries a key, and the row was not declared lost. It does not ask the database, so a caller
// still has to deal with a row that is not there.
bool Continuacao::comALinha() const
{
    return m_comTabelas && m_registro && !m_registro->entradas().chave.empty() && !m_registro->linhaPerdida();
}

// Gets the record's lock for this window. On false m_outraJanela is set, and the run is left to
// whoever holds it. Needs m_registro, which retomar has just created.
bool Continuacao::assumirOuPerguntar()
{
    if (m_registro->assumir())
        return true;
    const std::string* maquina = m_registro->maquinaDaTrava();
    // No machine named means that the holder runs on this computer, where its window can be found:
    // there is nothing to ask, only to say.
    if (!maquina) {
        m_outraJanela = true;
        m_interlocutor.mostrar(kOutraJanela);
        return false;
    }
    // Another machine's program left the lock, and whether it lives the system cannot tell. Where the store has the
    // tables the database's lock decides: no copy runs while its row is free, and the database holds the run.
    bool livre = false;
    if (m_comTabelas)
        m_interlocutor.trabalhar([&] { livre = TravaGeracao::LinhaLivre(m_conexao); });
    const std::string pergunta = "A geração interrompida deste banco de dados está travada pelo Velmora da máquina "
        + *maquina + " (arquivo " + m_registro->arquivoDaTrava()
        + "), que pode estar aberto lá ou ter sido fechado sem soltá-la. Se o Velmora não está aberto em " + *maquina
        + ", esta janela pode assumir a geração.\n\nO Velmora está fechado em " + *maquina + "?";
    // A free row settles the matter without a question. Otherwise it takes a Yes, given while the
    // session is not closing, since a dialog closed by the end of the session is no answer. The
    // takeover itself may still fail, and then the run counts as another window's.
    if ((livre || (m_interlocutor.perguntar(pergunta, Answer::No) == Answer::Yes && !m_interlocutor.encerrando()))
        && m_registro->assumirDeOutraMaquina())
        return true;
    m_outraJanela = true;
    return false;
}

// Where the record's run carries its row, the database's row holds and the record follows it: a note the row counts
// is registered whatever the record says, a run completed or given up there is closed here, and a record that lags
// behind the row (the run continued on another workstation) is written again from it. False when nothing of the
// record is to be offered any more (the operator told).
bool Continuacao::seguirOBanco()
{
    // Without a row there is nothing to follow, and the record alone speaks for the run.
    if (!comALinha())
        return true;
    std::optional<GeracaoGuardadaNoBanco> lida;
    if (!noBanco([&] { lida = LerGeracao(m_conexao, m_registro->entradas().chave); }))
        return true; // said; its notes are decided from what the database lets us read
    // A row missing for a record without a note was never written (the program stopped in between): the run writes
    // it when it goes on. With a note, something removed it.
    m_semLinha = !lida && !m_registro->notas().empty();
    if (!lida)
        return true;
    if (lida->geracao.situacao != SituacaoDaGeracao::EmAndamento) {
        m_interlocutor.mostrar(SobreAEncerradaNoBanco(m_registro->quando(), lida->geracao.situacao));
        // Closed first and released afterwards, here and wherever a run ends: released first, the
        // lock could go to another window that would find a finished run still open.
        m_registro->encerrar();
        m_registro->largar();
        return false;
    }
    // The highest number in the record, undecided notes included. With notes 1 to 3 recorded and 5
    // counted by the row, the record lags and is rebuilt. With note 4 recorded but undecided and 4
    // counted, it stays, and deciding the pending notes settles number 4.
    int conhecidas = 0;
    for (const auto& nota : m_registro->notas())
        conhecidas = std::max(conhecidas, nota.numero);
    // The result can be ignored: when the proofs do not suffice, espelhar returns before touching
    // the record, which then stays as it was.
    if (lida->geracao.notas > conhecidas)
        espelhar(*lida);
    return true;
}

// Rebuilds the record from a run's row and proofs. The new state is put together apart and handed
// over only at the end, so a false answer, or an exception while the stored texts are read, leaves
// the old record in place. The caller must hold the record's lock.
bool Continuacao::espelhar(const GeracaoGuardadaNoBanco& g)
{
    // Its notes' proofs tell which products are in them: without all of them nothing of the run can be told.
    if (static_cast<int>(g.provas.size()) != g.geracao.notas)
        return false;
    // The right number of proofs is not enough, they must also run 1, 2, 3 in order. Proofs 1, 2
    // and 4 for a count of 3 pass the size test and fail here at i = 2, where 3 is expected.
    for (std::size_t i = 0; i < g.provas.size(); ++i)
        if (g.provas[i].numero != static_cast<int>(i) + 1)
            return false;
    const std::vector<ProdutoSemNota> produtos = LerProdutos(g.produtos);
    // Takes the start time of the row, so messages go on naming the moment the run began and not
    // the moment of this copy.
    EstadoDaGeracao geracao(LerEntradas(g.entradas), g.geracao.iniciadaEm, produtos);
    geracao.geracaoNoBanco(g.geracao.chave);
    for (const ProvaDaNota& prova : g.provas) {
        NotaDoRegistro nota;
        nota.numero = prova.numero;
        nota.geracao = g.geracao.chave;
        // A proof keeps positions in the run's product list, not codes, so the list must be the
        // one stored with the row, in its order. at() throws on a position beyond the end, where
        // [] would read past it.
        for (std::size_t posicao : prova.posicoes)
            nota.produtos.push_back(produtos.at(posicao).codigo);
        // Its pending items are long gone: the row's count tells it, never they.
        nota.itens.assign(nota.produtos.size(), 0);
        nota.total = prova.total;
        // Two steps, because notaCadastrada takes only a number: the note with its products and
        // total has to be entered as under way before it can be counted as registered.
        geracao.notaEmAndamento(std::move(nota));
        geracao.notaCadastrada(prova.numero);
    }
    // The whole record at once, from the row: what it said before gives way.
    m_registro->seguir(std::move(geracao));
    return true;
}

// No record of this workstation's: a run under way in the database that no running copy holds is offered as if it
// were, its record written here from its row.
bool Continuacao::retomarDoBanco()
{
    if (!m_comTabelas)
        return false;
    std::optional<GeracaoGuardadaNoBanco> g;
    bool livre = false;
    if (!noBanco([&] {
            const std::vector<GeracaoNoBanco> emAndamento = GeracoesEmAndamento(m_conexao);
            if (emAndamento.empty())
                return;
            // A row that is not free means a running copy is at work on the run. Nothing is read
            // then, and the method ends below with false and no message, as this window has no
            // part in that run.
            livre = TravaGeracao::LinhaLivre(m_conexao);
            if (livre)
                g = LerGeracao(m_conexao, emAndamento.back().chave);
        }))
        return false;
    if (!g || !livre)
        return false;
    // The lock comes before espelhar, which writes the record.
    if (!m_registro->assumir())
        return false;
    // The lock was taken for a record that will not be written now, so it is given back before the
    // operator is told.
    if (!espelhar(*g)) {
        m_registro->largar();
        m_interlocutor.mostrar("A geração de notas iniciada em " + DataHora(g->geracao.iniciadaEm) + " na estação "
            + g->geracao.estacao + " não terminou, mas provas de notas dela foram apagadas da tabela " + kTabelaDeProvas
            + ": não se sabe quais produtos dela já estão em notas. Confira no sistema de gestão; “Lançar Items na "
              "Nota” a dá por descartada.");
        return false;
    }
    // Kept for the offer, which names the workstation only for a run taken from the database;
    // retomar clears it for the others.
    m_estacaoDaGeracao = g->geracao.estacao;
    return true;
}

// Looks for an unfinished run of the connected database and returns its inputs for the window, or
// nothing when none can be offered. Nothing does not mean that no record exists: a damaged or
// replaced one, or one held by another window, stays in the members, and estado tells the window
// what can still be done with it.
std::optional<EntradasGeracao> Continuacao::retomar()
{
    const IdentidadeBanco banco = LerIdentidadeBanco(m_conexao);
    m_registro.emplace(m_pasta, banco);
    m_historico.emplace(m_pasta, banco);
    // Whatever an earlier call found is forgotten, since it may belong to another database.
    m_outraJanela = false;
    m_semLinha = false;
    m_estacaoDaGeracao.clear();
    m_decisao = {};
    // Set to false before the query: should that throw, an answer kept from an earlier database
    // would send later calls to tables that may not exist.
    m_comTabelas = false;
    m_comTabelas = TemTabelasDasGeracoes(m_conexao); // one short read, as the identity's
    m_registro->carregar();
    switch (m_registro->estado()) {
    case EstadoRegistro::Nenhum:
        if (!retomarDoBanco())
            return std::nullopt;
        break;
    case EstadoRegistro::Danificado:
        // The answer is not needed here: the message is the same either way, and podeLancar and
        // descartar try for the lock again through reler.
        m_registro->assumir();
        m_interlocutor.mostrar("O registro da última geração de notas não pôde ser lido: " + m_registro->problema()
            + ". Confira no sistema as notas dela antes de lançar de novo; “Salvar lista” salva os produtos que se "
              "pôde ler dele.");
        return std::nullopt;
    case EstadoRegistro::Substituido:
        m_registro->assumir();
        m_interlocutor.mostrar("A geração de notas interrompida em " + DataHora(m_registro->quando())
            + " não pode ser continuada: " + m_registro->problema()
            + ". Confira no sistema de gestão; “Salvar lista” salva os produtos dela, “Descartar” a esquece.");
        return std::nullopt;
    case EstadoRegistro::Aberto:
        if (!assumirOuPerguntar())
            return std::nullopt;
        // The record's run turned out to be over, yet the database may hold another one still
        // under way, so that is looked for before giving up.
        if (!seguirOBanco())
            return retomarDoBanco() ? std::optional(oferecer()) : std::nullopt;
        break;
    }
    return oferecer();
}

// Settles what can be settled of the undecided notes and tells the operator what is left. The
// decision has to come before the counts, because it moves products: a note found registered keeps
// them, one found absent gives them back to the list without a note.
std::optional<EntradasGeracao> Continuacao::oferecer()
{
    // Their attachments are this program's own: a run meeting one of their marks waits for it, as for its own.
    for (const auto& nota : m_registro->pendentes())
        m_conexao.rememberLostAttachment(nota.anexo);
    m_interlocutor.trabalhar([&] { m_decisao = DecidirNotasPendentes(m_conexao, *m_registro, m_espera); });
    // Both lists must be empty. Products of an undecided note are not among the remaining ones, so
    // an empty restantes alone would close a run whose last note is still in doubt.
    if (m_registro->restantes().empty() && m_registro->pendentes().empty()) {
        // It had finished, as its notes show now: nothing to offer.
        registrarConclusao(m_registro->entradas());
        return std::nullopt;
    }
    std::string texto = "Uma geração de notas neste banco de dados não terminou (iniciada em "
        + DataHora(m_registro->quando()) + (m_estacaoDaGeracao.empty() ? "" : " na estação " + m_estacaoDaGeracao)
        + "): " + Contagem(m_registro->notasCadastradas()) + " nota(s) cadastrada(s); "
        + Contagem(m_registro->restantes().size()) + " produto(s) ficaram sem nota.";
    for (int numero : m_decisao.removidas)
        texto += SobreARemovida(numero);
    for (const auto& i : m_decisao.indecisas)
        texto += SobreAPendente(i.nota.numero, i.nota.produtos.size(), i.desfecho);
    // Left out while notes are undecided, as their own sentences may already say that the row is
    // gone.
    if (m_semLinha && m_decisao.indecisas.empty())
        texto += std::string(" A geração não está mais na tabela ") + kTabelaDeGeracoes
            + " do banco de dados: “Continuar” pergunta antes.";
    texto += " Os dados dela voltaram à janela: “Continuar” gera notas só para os produtos que ficaram sem nota; "
             "“Descartar” esquece essa geração.";
    m_interlocutor.mostrar(texto);
    return m_registro->entradas();
}

// Loads the record again and tries for its lock, since another window may have changed or finished
// the run in the meantime. True means this window may go on, with a record it holds or with none;
// false means another window has it. m_outraJanela is brought up to date on the way, and with it
// what estado and the lists show.
bool Continuacao::reler()
{
    if (!m_registro)
        return true;
    m_registro->carregar();
    if (m_registro->estado() == EstadoRegistro::Nenhum) {
        // Finished or given up elsewhere: nothing of it to keep.
        m_registro->largar();
        m_outraJanela = false;
        return true;
    }
    if (m_registro->assumir()) {
        m_outraJanela = false;
        return true;
    }
    m_outraJanela = true;
    return false;
}

// Last step of podeLancar. The lock is taken even when no unfinished run was found, because the
// new run is about to write its record there. Without a record object there is nothing to lock,
// and the answer is true.
bool Continuacao::assumirOuDizer()
{
    if (!m_registro || m_registro->assumir())
        return true;
    m_outraJanela = true;
    m_interlocutor.mostrar(kOutraJanela);
    return false;
}

// Decides whether a run over every product in stock may start, with at most one question. The
// sources are tried in order, the local record, a run under way in the database, then a recent
// entry of the history, and the first that has something to tell is the only one asked about. Each
// question has No as its default, because the price of a wrong Yes is products in two notes.
bool Continuacao::podeLancar()
{
    // Kept for later: the question comes first, and that another window holds the run is said only
    // to an operator who answered Yes.
    const bool meu = reler();
    if (const RegistroGeracao* r = registro()) {
        std::string pergunta;
        switch (r->estado()) {
        case EstadoRegistro::Aberto:
            pergunta = "Uma geração de notas neste banco de dados não terminou: " + Contagem(r->produtosEmNotas())
                + " produto(s) já estão nas notas que ela cadastrou. “Lançar Items na Nota” gera notas para todos os "
                  "produtos com estoque, e esses ficariam em duas notas; para terminar aquela geração use "
                  "“Continuar”.\n\nLançar mesmo assim?";
            break;
        case EstadoRegistro::Danificado:
            pergunta = "O registro da última geração de notas está danificado: " + r->problema()
                + ". Não se sabe quais produtos dela já estão em notas: confira no sistema. “Lançar Items na Nota” "
                  "gera notas para todos os produtos com estoque.\n\nLançar mesmo assim?";
            break;
        case EstadoRegistro::Substituido:
            pergunta = "A geração de notas interrompida em " + DataHora(r->quando())
                + " era de outro banco de dados: " + r->problema()
                + ". “Lançar Items na Nota” gera notas para todos os produtos com estoque.\n\n"
                  "Lançar mesmo assim?";
            break;
        case EstadoRegistro::Nenhum:
            break;
        }
        if (m_interlocutor.perguntar(pergunta, Answer::No) != Answer::Yes || m_interlocutor.encerrando())
            return false;
        if (!meu) {
            m_interlocutor.mostrar(kOutraJanela);
            return false;
        }
        // The new run takes the record's place; a damaged or replaced one is kept aside, renamed.
        if (r->estado() != EstadoRegistro::Aberto)
            m_registro->encerrar();
    } else if (std::optional<GeracaoNoBanco> outra; !geracaoDoBancoEmAndamento(outra)) {
        // The database refused and noBanco has said why. Without its answer a run of another
        // workstation could go unnoticed, so none is started.
        return false;
    } else if (outra) {
        const std::string pergunta = "Uma geração de notas neste banco de dados não terminou (iniciada em "
            + DataHora(outra->iniciadaEm) + " na estação " + outra->estacao + "): " + Contagem(outra->produtosEmNotas)
            + " produto(s) já estão nas notas que ela cadastrou. “Lançar Items na Nota” gera notas para todos os "
              "produtos com estoque, e esses ficariam em duas notas; ela fica descartada.\n\nLançar mesmo assim?";
        if (m_interlocutor.perguntar(pergunta, Answer::No) != Answer::Yes || m_interlocutor.encerrando())
            return false;
    } else if (m_historico) {
        const auto concluidas = historico();
        if (!concluidas.empty()) {
            // Only the last entry is looked at, so either source must list the most recent run at
            // the end.
            const GeracaoConcluida& g = concluidas.back();
            const QDateTime quando
                = QDateTime::fromString(QString::fromStdString(g.quando), QStringLiteral("yyyy-MM-dd HH:mm"));
            // A time that does not parse gives an invalid date, and the warning is skipped. A run
            // that seems to have ended in the future, after the clock was set back, gives a
            // negative distance and still counts as recent.
            if (quando.isValid()
                && quando.secsTo(Agora()) < std::chrono::duration_cast<std::chrono::seconds>(kRecente).count()
                && m_interlocutor.perguntar("Uma geração de notas foi concluída neste banco de dados em "
                           + DataHora(g.quando) + ": " + Contagem(g.produtos) + " produto(s) entraram em "
                           + Contagem(g.notas) + " nota(s), total " + Reais(g.total)
                           + ". “Lançar Items na Nota” gera notas de novo para todos os produtos com estoque, e "
                             "eles ficariam em duas notas.\n\nLançar mesmo assim?",
                       Answer::No)
                    != Answer::Yes)
                return false;
        }
    }
    return assumirOuDizer();
}

// Leaves no note waiting for the database: first it asks the database until each note is settled
// or beyond its knowledge, then it asks the operator about the rest. False means that nothing may
// be continued. On true `devolvidas` holds the numbers of the notes the operator found absent, and
// notes put off with Cancel stay pending.
bool Continuacao::decidirPendentes(std::vector<int>& devolvidas)
{
    // Each turn asks about all pending notes again, so those settled in the meantime drop out. The
    // question names only the first that still waits; the loop ends when none does, or when the
    // operator gives up.
    for (;;) {
        m_interlocutor.trabalhar([&] { m_decisao = DecidirNotasPendentes(m_conexao, *m_registro, m_espera); });
        const auto retida = std::find_if(m_decisao.indecisas.begin(), m_decisao.indecisas.end(),
            [](const NotaIndecisa& i) { return AguardaOBanco(i.desfecho); });
        if (retida == m_decisao.indecisas.end())
            break;
        const std::string k = std::to_string(retida->nota.numero);
        std::string semDireito;
        if (retida->desfecho == DesfechoPerda::SemDireito)
            m_interlocutor.trabalhar([&] {
                // The list of rights only completes the question. If it cannot be read either,
                // semDireito stays empty and the question is put all the same.
                try {
                    std::string usuario;
                    db::Query quem(m_conexao);
                    quem.setSql("SELECT CURRENT_USER AS USUARIO FROM RDB$DATABASE");
                    quem.open();
                    usuario = quem.field(0).asString();
                    quem.close();
                    semDireito = SobreOsDireitos(usuario, DireitosQueFaltam(m_conexao, m_comTabelas));
                } catch (const std::exception&) {
                }
            });
        // The last wording serves any waiting outcome other than the two tested before it.
        const std::string pergunta = retida->desfecho == DesfechoPerda::SemDireito
            ? "O banco de dados recusou dizer da nota " + k + " da geração interrompida: " + semDireito
                + "\n\nNada é continuado sem saber dela. Tentar de novo?"
            : retida->desfecho == DesfechoPerda::Retida ? "O servidor ainda mantém o cadastro da nota " + k
                + " da geração interrompida, que a conexão perdida fazia: até ele soltar essa conexão não se sabe se "
                  "ela será cadastrada, e nada é continuado. Ela se decide sozinha assim que o servidor a soltar "
                  "(quando a rede volta, ou quando o servidor nota que a conexão morreu; o administrador do banco de "
                  "dados pode encerrá-la antes).\n\nOlhar de novo?"
                                                        : "O banco de dados não respondeu sobre a nota " + k
                + " da geração interrompida: nada é continuado sem saber dela.\n\nTentar de novo?";
        if (m_interlocutor.perguntar(pergunta, Answer::No) != Answer::Yes || m_interlocutor.encerrando())
            return false;
    }
    for (const NotaIndecisa& i : m_decisao.indecisas) {
        const NotaDoRegistro& nota = i.nota;
        const std::string pergunta = "A nota " + std::to_string(nota.numero) + " da geração interrompida ("
            + Contagem(nota.produtos.size()) + " produto(s), total " + Reais(nota.total)
            + ") pode ter sido cadastrada: a conexão caiu durante o cadastro, e o banco de dados não diz mais se ela "
              "foi. Procure-a no sistema de gestão.\n\nEla está cadastrada?\n\n"
              "Sim: ela conta como cadastrada. Não: seus produtos voltam para “Continuar”. Cancelar: decidir depois.";
        // Cancel is the default, being the only answer that settles nothing and can be put right
        // later.
        const Answer resposta = m_interlocutor.perguntar(pergunta, Answer::Cancel, true);
        // The session ends with the question open: nothing is decided, nothing goes on.
        if (m_interlocutor.encerrando())
            return false;
        switch (resposta) {
        case Answer::Yes:
            // Written at once, unlike a No: if the operator gives up at a later note, this answer
            // stands and is not asked for again.
            m_registro->notaCadastrada(nota.numero);
            break;
        case Answer::No:
            // Written by the run, once it has taken the note's items: until then nothing is changed.
            devolvidas.push_back(nota.numero);
            break;
        case Answer::Cancel:
            break; // decided later; the other products go on
        }
    }
    return true;
}

// Returns the inputs for a run over the products still without a note, or nothing when no run
// should follow. The checks go from the window to the database to the operator: the lock, the
// fields on screen, the company's regime, the run's row, and last the undecided notes. The long
// questions are thus put only when nothing else stands in the way.
std::optional<EntradasGeracao> Continuacao::continuar(
    const EntradasGeracao& agora, const std::function<std::string()>& regimeAgora)
{
    if (!reler()) {
        m_interlocutor.mostrar(kOutraJanela);
        return std::nullopt;
    }
    // The run may have been finished or given up elsewhere since the window last looked; reler has
    // then just dropped it, and there is nothing to continue.
    if (!m_registro || !m_registro->aberto())
        return std::nullopt;
    if (auto campo = PrimeiraDiferenca(m_registro->entradas(), agora)) {
        m_interlocutor.mostrar("“Continuar” gera as notas que faltam com os mesmos dados da geração interrompida, mas “"
            + *campo
            + "” mudou. Volte-o ao que era para continuar, ou use “Lançar Items na Nota” para gerar notas de todos os "
              "produtos.");
        return std::nullopt;
    }
    // The tax codes of the notes still to come hang on the company's regime as the database has it now.
    const std::string regime = regimeAgora();
    const std::string regimeAntes = m_registro->entradas().nota.regime;
    if (regime != regimeAntes) {
        m_interlocutor.mostrar(
            "“Continuar” gera as notas que faltam com os mesmos dados da geração interrompida, mas o "
            "regime tributário da empresa mudou desde ela (era “"
            + regimeAntes + "”, agora é “" + regime
            + "”): os códigos de tributação das notas seriam outros. Use “Lançar Items na Nota” para gerar notas de "
              "todos os produtos, ou “Descartar”.");
        return std::nullopt;
    }
    if (comALinha()) {
        std::optional<GeracaoNoBanco> lida;
        bool livre = true;
        // Two failures, two ways out: a right refused has already been explained by noBanco and
        // ends in the return inside, while any other database error reaches the catch and is shown
        // with the server's text.
        try {
            if (!noBanco([&] {
                    livre = TravaGeracao::LinhaLivre(m_conexao);
                    if (auto g = LerGeracao(m_conexao, m_registro->entradas().chave))
                        lida = g->geracao;
                }))
                return std::nullopt;
        } catch (const db::DbError& falha) {
            // The run's row holds the run: nothing goes on while the database cannot be asked.
            m_interlocutor.mostrar("O banco de dados não respondeu sobre a geração interrompida: nada é continuado sem "
                                   "saber dela. Tente de novo em alguns instantes.\n\nTexto do servidor, para o "
                                   "suporte:\n"
                + std::string(falha.what()));
            return std::nullopt;
        }
        // Another copy is running in this database, whether this run or a new one. Going on would
        // put two runs at the same stock.
        if (!livre) {
            m_interlocutor.mostrar("Outra geração de notas está em andamento neste banco de dados.");
            return std::nullopt;
        }
        if (lida && lida->situacao != SituacaoDaGeracao::EmAndamento) {
            m_interlocutor.mostrar(SobreAEncerradaNoBanco(m_registro->quando(), lida->situacao));
            m_registro->encerrar();
            m_registro->largar();
            return std::nullopt;
        }
        // A row not found for a record without notes passes without a question, for the reason
        // given in seguirOBanco.
        if (!lida && !m_registro->notas().empty()) {
            // Nothing of a run whose row is gone goes on without the operator's word.
            if (m_interlocutor.perguntar(PerguntaSemLinha(m_registro->quando()), Answer::No) != Answer::Yes
                || m_interlocutor.encerrando())
                return std::nullopt;
            // Has to come before decidirPendentes: from here on the notes are to be decided by
            // their remaining items, as the question has just told the operator, and no longer by
            // the row.
            m_registro->semALinha();
            m_semLinha = false;
        }
    }
    std::vector<int> devolvidas;
    if (!decidirPendentes(devolvidas) || m_interlocutor.encerrando())
        return std::nullopt;
    // Nothing remains for a run. `devolvidas` must be tested too, since the record does not know
    // of those notes yet and still leaves their products out of restantes.
    if (m_registro->restantes().empty() && devolvidas.empty()) {
        // With notes put off by Cancel the record stays open and nothing is said, so “Continuar”
        // can ask about them another time. Only without them is the run concluded.
        if (m_registro->pendentes().empty()) {
            std::string texto = "Notas cadastradas com sucesso!!!";
            for (int numero : m_decisao.removidas)
                texto += SobreARemovida(numero);
            registrarConclusao(m_registro->entradas());
            m_interlocutor.mostrar(texto);
        }
        return std::nullopt;
    }
    EntradasGeracao c = m_registro->continuacao();
    // The returned notes are not yet marked in the record, so continuacao leaves their products
    // out and they are added here. With 40 products remaining and a returned note of 25, the run
    // gets 65. The list in `c` must already exist, as it is dereferenced without a test.
    for (int numero : devolvidas)
        for (const auto& nota : m_registro->notas())
            if (nota.numero == numero)
                c.produtos->insert(c.produtos->end(), nota.produtos.begin(), nota.produtos.end());
    // Moved only now, after the loop that still reads it. The run needs the numbers to write the
    // notes off once it has their items.
    c.devolvidas = std::move(devolvidas);
    // The remaining notes are dated today, not the day of the interrupted run; all else comes from
    // the record.
    c.nota.hoje = agora.nota.hoje;
    return c;
}

// Forgets the unfinished run after a confirmation. The notes it registered stay as they are; only
// the list of what was still to come is given up, which is why the question counts both.
void Continuacao::descartar()
{
    const bool meu = reler();
    const RegistroGeracao* r = registro();
    if (!r)
        return;
    if (!meu) {
        m_interlocutor.mostrar(kOutraJanela);
        return;
    }
    const std::string pergunta = "Descartar a geração interrompida? " + Contagem(r->notasCadastradas())
        + " nota(s) dela foram cadastradas e " + Contagem(r->restantes().size())
        + " produto(s) ficaram sem nota; sem ela, “Continuar” deixa de existir e só “Lançar Items na Nota”, que gera "
          "notas para todos os produtos com estoque, poderá incluí-los.";
    if (m_interlocutor.perguntar(pergunta, Answer::No) != Answer::Yes || m_interlocutor.encerrando())
        return;
    if (comALinha()) {
        // Given up in the database too, where it stays for the history; never while a copy runs it.
        bool livre = true;
        // The database comes before the record: if a right is refused or a copy is running, the
        // method returns with the record untouched and the operator can try again. The lock row is
        // looked at first, so that a run is not marked as given up under the copy that is working
        // on it.
        if (!noBanco([&] {
                livre = TravaGeracao::LinhaLivre(m_conexao);
                if (livre)
                    EncerrarGeracao(m_conexao, m_registro->entradas().chave, SituacaoDaGeracao::Descartada);
            }))
            return;
        if (!livre) {
            m_interlocutor.mostrar("Outra geração de notas está em andamento neste banco de dados.");
            return;
        }
    }
    m_registro->encerrar();
    m_registro->largar();
}

// Closes a finished run in three places: a line in the history file, the state of its row, and at
// last the record, whose lock is then released. The record goes last because the first two take
// their figures and the key from it.
void Continuacao::registrarConclusao(const EntradasGeracao& entradas)
{
    if (!m_registro)
        return;
    GeracaoConcluida g;
    g.quando = AgoraLocal();
    g.destinatario = entradas.nota.destinatario;
    g.cnpj = entradas.nota.cpfCnpj;
    g.perfil = entradas.nota.perfil;
    g.tipoNota = entradas.nota.descricaoTipoNota;
    // Counted from the record and not from the last result, so a run finished by a continuation
    // enters the history whole, with the notes from before the interruption.
    g.notas = m_registro->notasCadastradas();
    g.produtos = m_registro->produtosEmNotas();
    g.total = m_registro->totalCadastrado();
    // The history only warns; a run that did its work is not failed for it. A row left under way is closed by the
    // next workstation that finds every product of it in a note.
    try {
        // A run that registered no note leaves no line, as there is nothing to warn about later.
        if (m_historico && g.notas > 0)
            m_historico->acrescentar(g);
    } catch (const std::exception&) {
    }
    if (comALinha())
        m_interlocutor.trabalhar([&] {
            try {
                EncerrarGeracao(m_conexao, m_registro->entradas().chave, SituacaoDaGeracao::Concluida);
            } catch (const std::exception&) {
            }
        });
    m_registro->encerrar();
    m_registro->largar();
}

// Tells the operator how a run ended and concludes the record when no note of it is left in doubt.
// It must be called with the inputs the run was started with, because the presence of their
// product list is what tells a continuation from a run over all products.
void Continuacao::concluir(const EntradasGeracao& entradas, const ResultadoGeracao& r)
{
    const bool continuacao = entradas.produtos.has_value();
    // Null when there is no record or it is not open, and the figures then come from the result
    // alone.
    RegistroGeracao* reg = m_registro && m_registro->aberto() ? &*m_registro : nullptr;
    // The loss met by the run just ended is the newest word on a note and goes first, then the
    // last decision taken before the run. A note known to neither is called uncertain.
    auto desfechoDe = [&](int numero) {
        if (r.perda && r.perda->numero == numero)
            return r.perda->desfecho;
        for (const auto& i : m_decisao.indecisas)
            if (i.nota.numero == numero)
                return i.desfecho;
        return DesfechoPerda::Incerta;
    };
    // Dereferences reg, so it may be called only where reg was tested; `incertas` implies that
    // test.
    auto sobreAsPendentes = [&] {
        std::string texto;
        for (const auto& nota : reg->pendentes())
            texto += SobreAPendente(nota.numero, nota.produtos.size(), desfechoDe(nota.numero));
        return texto;
    };
    // The first three ends show their text and leave the record as it was, so the run can be tried
    // again.
    switch (r.fim) {
    case FimGeracao::OutraEmCurso:
        m_interlocutor.mostrar("Outra geração de notas está em andamento neste banco de dados.");
        return;
    case FimGeracao::ConexaoPerdidaAberta:
        m_interlocutor.mostrar("O servidor ainda mantém aberta a conexão que a geração interrompida perdeu; nada foi "
                               "alterado. Tente de novo em alguns instantes.");
        return;
    case FimGeracao::SemDireito:
        m_interlocutor.mostrar(SobreOsDireitos(r.usuario, r.direitos));
        return;
    case FimGeracao::SemProdutos:
    case FimGeracao::Concluida: {
        // A run over every product that found none leaves an earlier unfinished run's record as it was.
        const bool comRegistro = reg && (continuacao || r.fim == FimGeracao::Concluida);
        // Notes in doubt keep the run open: the record is then not concluded below, and
        // “Continuar” stays available to ask about them.
        const bool incertas = comRegistro && !reg->pendentes().empty();
        std::string texto;
        if (r.fim == FimGeracao::SemProdutos)
            texto = "Nenhum produto com estoque!!!";
        else if (incertas)
            texto = "Continuação concluída:";
        else
            texto = "Notas cadastradas com sucesso!!!";
        // Resumo is empty for a run without notes, which would leave the sentence open after
        // "Continuação concluída:". The subject handed to it changes so that it reads on from each
        // of the three openings.
        texto += incertas && r.notas.empty() ? std::string(" nenhuma nota cadastrada.")
                                             : Resumo(r,
                                                 incertas          ? "cadastrou"
                                                     : continuacao ? "Esta continuação cadastrou"
                                                                   : "Foram cadastradas");
        // These totals must be read before registrarConclusao further down closes the record.
        if (continuacao && comRegistro)
            texto += " Com a geração interrompida, são " + Contagem(reg->notasCadastradas()) + " nota(s) e "
                + Contagem(reg->produtosEmNotas()) + " produto(s) em notas.";
        if (continuacao)
            texto += SobreAContinuacao(r);
        // A continuation is concluded with the inputs of the record, those the whole run was
        // started with; a run over all products with its own.
        if (incertas)
            texto += sobreAsPendentes() + " “Continuar” pergunta por ela de novo.";
        else if (comRegistro)
            registrarConclusao(continuacao ? reg->entradas() : entradas);
        m_interlocutor.mostrar(texto);
        return;
    }
    case FimGeracao::NotaRecusada:
    case FimGeracao::Parada:
    case FimGeracao::Erro:
        break;
    }
    // Shown by itself before the summary, so the cause and the state of the run do not run
    // together in one text.
    if (r.fim == FimGeracao::Erro)
        m_interlocutor.mostrar(r.erro);
    // The record knows what remains of the whole run; the list in the result is used only when
    // there is no open record.
    const std::size_t semNota = reg ? reg->restantes().size() : r.semNota.size();
    std::string texto = "Geração interrompida: " + Contagem(r.notas.size()) + " nota(s) cadastrada(s); "
        + Contagem(semNota) + " produto(s) ficaram sem nota.";
    texto += Resumo(r, "Foram cadastradas");
    if (r.perda) {
        const std::string k = std::to_string(r.perda->numero);
        switch (r.perda->desfecho) {
        case DesfechoPerda::NaoCadastrada:
            texto += " A conexão com o banco de dados caiu durante o cadastro da nota " + k
                + ", e o banco de dados a desfez: ela não foi cadastrada, e seus produtos estão entre os que ficaram "
                  "sem nota.";
            break;
        case DesfechoPerda::Cadastrada:
            texto
                += " A conexão com o banco de dados caiu durante o cadastro da nota " + k + ", mas ela foi cadastrada.";
            break;
        case DesfechoPerda::Removida:
            texto += " A conexão com o banco de dados caiu durante o cadastro da nota " + k + "."
                + SobreARemovida(r.perda->numero);
            break;
        // An outcome still open is left to the sentences about the pending notes added below;
        // wording it here too would tell it twice.
        default:
            break;
        }
    }
    // Without a record the only note in doubt that can be known is the one the result itself
    // carries.
    if (reg)
        texto += sobreAsPendentes();
    else if (r.incerta)
        texto += SobreAIncerta(r.incerta->numero, r.incerta->produtos.size());
    if (continuacao && !r.deixados.empty())
        texto += SobreAContinuacao(r);
    if (semNota > 0)
        texto += " “Continuar” gera notas só para os produtos que ficaram sem nota; “Lançar Items na Nota” geraria de "
                 "novo notas para todos os produtos.";
    m_interlocutor.mostrar(texto);
}

// Works out what the window may offer, from the record as last loaded and without asking the
// database. While another window holds the run only that fact is reported, and the rest keeps its
// defaults.
Continuacao::Estado Continuacao::estado() const
{
    Estado e;
    e.outraJanela = m_outraJanela;
    const RegistroGeracao* r = registro();
    if (!r || m_outraJanela)
        return e;
    const std::size_t restantes = r->restantes().size();
    const bool pendentes = !r->pendentes().empty();
    // A pending note is enough even with no product remaining: its products may turn out to be
    // without a note, and continuing is what gets it decided.
    e.salvarLista = restantes > 0 || pendentes;
    e.descartar = true;
    // A damaged or replaced run is never continued.
    if (r->aberto()) {
        e.restantes = restantes;
        e.continuar = restantes > 0 || pendentes;
    }
    return e;
}

// Empty while another window holds the run, since the copy loaded here may no longer be true.
std::vector<ProdutoSemNota> Continuacao::produtosSemNota() const
{
    const RegistroGeracao* r = registro();
    return r && !m_outraJanela ? r->restantes() : std::vector<ProdutoSemNota> {};
}

// Kept apart from produtosSemNota because these products may already be in a registered note;
// listing them as without one would invite a second note.
std::vector<NotaIncerta> Continuacao::notasIncertas() const
{
    std::vector<NotaIncerta> v;
    if (const RegistroGeracao* r = registro(); r && !m_outraJanela)
        for (const auto& nota : r->pendentes())
            v.push_back({nota.numero, r->produtosDa(nota), nota.total});
    return v;
}

// Reads the two values that identify a database: the path, which gives the record's files their
// names, and the creation date, which sets apart another database put at the same path. The read
// has a read-only transaction of its own, and the query, declared after it, is destroyed before
// it.
IdentidadeBanco LerIdentidadeBanco(db::Connection& conexao)
{
    db::Transaction transacao(conexao);
    transacao.setReadOnly(true);
    db::Query consulta(conexao);
    consulta.setTransaction(&transacao);
    // As text: a server that keeps the date with its time zone answers in a type every client reads.
    consulta.setSql("SELECT MON$DATABASE_NAME AS ARQUIVO, CAST(MON$CREATION_DATE AS VARCHAR(64)) AS CRIACAO "
                    "FROM MON$DATABASE");
    consulta.open();
    // Filled by position, path first and creation date second, and taken before the query is
    // closed.
    IdentidadeBanco banco {consulta.field(0).asString(), consulta.field(1).asString()};
    consulta.close();
    return banco;
}
