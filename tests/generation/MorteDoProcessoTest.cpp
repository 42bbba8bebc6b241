// The program killed (SIGKILL) in the middle of a run, then started again: its record and the database's own
// pending items must put every product in exactly one note, and a run that had completed is never offered again.
//
// The run goes to the server through ProxyDeTeste, which holds one request of the run's connection: before the
// server sees it, or after the server did it with its reply held back. While it is held the program is killed;
// then the request goes on (what the dead program had sent reaches the server, then its end), and the program is
// started again over the same data folder.
//
// Where the kill points fall: a calibration run first holds every request of a whole run in turn, after the
// server did it, and at each one reads from a connection of the test's own what that request changed: notes and
// pending items visible to others (commits) and the rows the run's attachment inserted and deleted so far
// (monitoring tables, uncommitted work included). A request that made a note visible is the registration's
// commit; one that made pending items visible, the commit of the note's items; one that deleted rows, the
// clearing of the note's items in the registration's transaction; one that inserted more rows than a note has
// items, the call (the note and its items); one that inserted fewer, a pack of items; any other (attachment,
// mark, reading, totals, starting a transaction, preparing) is "outra". Each kill point checks that the state at
// its hold is the calibration's at that request, so a point is where the calibration says it is.
#include "generation/RegistroGeracao.h"
#include "items/Constantes.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/generation/ComLojaDeTeste.h"
#include "tests/support/DadosDeTeste.h"
#include "tests/support/ProxyDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testsupport::ProxyDeTeste;
using testsupport::TestDatabase;

namespace {

constexpr int kProdutos = 1000;
constexpr int kNotas = kProdutos / kItensPorNota;

// The child program, killed or left to end; its standard output read whole at its end.
class Filho
{
public:
    explicit Filho(const std::vector<std::string>& argumentos)
    {
        std::vector<char*> argv;
        for (const auto& a : argumentos)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int canal[2];
        if (pipe2(canal, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2");
        m_pid = fork();
        if (m_pid == 0) {
            dup2(canal[1], STDOUT_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(canal[1]);
        m_saida = canal[0];
        if (m_pid < 0)
            throw std::runtime_error("fork");
    }
    ~Filho()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_saida);
    }
    Filho(const Filho&) = delete;
    Filho& operator=(const Filho&) = delete;

    pid_t pid() const { return m_pid; }
    bool terminou()
    {
        if (m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_pid = -m_pid;
        return m_pid < 0;
    }
    void matar()
    {
        if (m_pid > 0)
            kill(m_pid, SIGKILL);
    }

    // Everything it printed, once it ended; a child that has not ended in two minutes is killed.
    std::string fim()
    {
        std::string texto;
        const auto limite = std::chrono::steady_clock::now() + 120s;
        for (;;) {
            pollfd p {m_saida, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t n = read(m_saida, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                texto.append(buffer, static_cast<std::size_t>(n));
            } else if (std::chrono::steady_clock::now() > limite) {
                matar();
                texto += " <sem fim>";
                break;
            }
        }
        if (m_pid > 0 && waitpid(m_pid, &m_status, 0) == m_pid)
            m_pid = -m_pid;
        return texto;
    }
    bool morto() const { return WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGKILL; }
    bool saiuBem() const { return WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0; }

private:
    pid_t m_pid = -1;
    int m_saida = -1;
    int m_status = 0;
};

// "a=1 b=sim" as a map.
std::map<std::string, std::string> Campos(const std::string& linha)
{
    std::map<std::string, std::string> m;
    std::istringstream in(linha);
    for (std::string par; in >> par;)
        if (auto igual = par.find('='); igual != std::string::npos)
            m[par.substr(0, igual)] = par.substr(igual + 1);
    return m;
}

// What the server shows of a run: what others can see (committed) and what the run's attachment did so far.
struct Estado
{
    std::int64_t pendentes = 0; // committed pending items of the program's cash register
    std::int64_t notas = 0; // committed notes
    std::int64_t inseridos = 0; // rows inserted by the run's attachment, committed or not
    std::int64_t apagados = 0; // rows deleted by it
    bool operator==(const Estado&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Estado& e)
{
    return o << "{pendentes " << e.pendentes << ", notas " << e.notas << ", inseridos " << e.inseridos << ", apagados "
             << e.apagados << "}";
}

enum class Fase { Outra, Itens, CommitDosItens, Chamada, Limpeza, CommitDaChamada };

const char* Nome(Fase f)
{
    switch (f) {
    case Fase::Outra:
        return "outra";
    case Fase::Itens:
        return "itens";
    case Fase::CommitDosItens:
        return "commit dos itens";
    case Fase::Chamada:
        return "chamada";
    case Fase::Limpeza:
        return "limpeza";
    case Fase::CommitDaChamada:
        return "commit da chamada";
    }
    return "?";
}

Fase Classificar(const Estado& antes, const Estado& depois)
{
    if (depois.notas > antes.notas)
        return Fase::CommitDaChamada;
    if (depois.pendentes > antes.pendentes)
        return Fase::CommitDosItens;
    if (depois.apagados > antes.apagados)
        return Fase::Limpeza;
    if (depois.inseridos - antes.inseridos > kItensPorNota)
        return Fase::Chamada;
    if (depois.inseridos > antes.inseridos)
        return Fase::Itens;
    return Fase::Outra;
}

// The test's own connection, straight to the server; every look in a transaction of its own, so that the
// monitoring tables are read afresh.
class Observador
{
public:
    explicit Observador(const TestDatabase& db)
        : m_conexao(db.params())
    {
    }

    Estado estado(pid_t pid)
    {
        const std::string daGeracao
            = " FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
              "WHERE A.MON$REMOTE_PID = "
            + std::to_string(pid) + ")";
        const auto linha = ler("SELECT (SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = "
            + std::to_string(kNumeroCaixa) + "), (SELECT COUNT(*) FROM NOTASENTRADASESAIDAS), "
            + "(SELECT COALESCE(CAST(SUM(R.MON$RECORD_INSERTS) AS BIGINT), 0)" + daGeracao
            + ", (SELECT COALESCE(CAST(SUM(R.MON$RECORD_DELETES) AS BIGINT), 0)" + daGeracao + " FROM RDB$DATABASE");
        return {linha[0], linha[1], linha[2], linha[3]};
    }

    // The server still keeps an attachment of that process.
    bool anexado(pid_t pid)
    {
        return ler("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = " + std::to_string(pid))[0] > 0;
    }

    std::int64_t contar(const std::string& sql) { return ler(sql)[0]; }

private:
    std::vector<std::int64_t> ler(const std::string& sql)
    {
        db::Transaction t(m_conexao.Connquintavo);
        t.setAutoCommit(false);
        t.setReadOnly(true);
        t.start();
        db::Query q(m_conexao.Connquintavo);
        q.setTransaction(&t);
        q.setSql(sql);
        q.open();
        std::vector<std::int64_t> v;
        for (std::size_t c = 0; c < q.fieldCount(); ++c)
            v.push_back(q.field(c).asInteger());
        q.close();
        t.commit();
        return v;
    }

    DadosDeTeste m_conexao;
};

// Waits until the condition holds or the time is up; says whether it held.
template <typename F>
bool Esperar(F condicao, std::chrono::seconds limite)
{
    for (auto fim = std::chrono::steady_clock::now() + limite; !condicao();) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class MorteDoProcesso : public ComLojaDeTeste
{
protected:
    void SetUp() override
    {
        char modelo[] = "/tmp/velmora-morte-XXXXXX";
        ASSERT_NE(mkdtemp(modelo), nullptr);
        m_pasta = modelo;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_pasta);
        std::filesystem::remove_all(m_pasta + "-b");
    }

    std::vector<std::string> argumentos(const ProxyDeTeste& proxy, const char* acao) const
    {
        return {GERACAO_COM_REGISTRO, s_db->path(), proxy.endereco(), m_pasta, acao, "CAIXA-A"};
    }
    // Another workstation: a data folder and a machine name of its own, on the same database.
    std::vector<std::string> argumentosDeB(const ProxyDeTeste& proxy, const char* acao) const
    {
        return {GERACAO_COM_REGISTRO, s_db->path(), proxy.endereco(), m_pasta + "-b", acao, "CAIXA-B"};
    }

    // Every kill point of one run of workstation A, each followed by a restart: of A itself, or of workstation B,
    // which continues A's run from the database, A restarting after it.
    void percorrer(bool continuaEmB);

    std::string m_pasta;
};

struct Ponto
{
    int requisicao = 0;
    bool depoisDaResposta = false;
};

// Without the tables of db/trava.sql and then with them (the run's row, advanced in each registration's own
// commit); with them, workstation B continues what A left.
TEST_F(MorteDoProcesso, CadaProdutoNumaNotaSoEUmaGeracaoCompletaNuncaEOferecida)
{
    struct Caso
    {
        const char* nome;
        bool comTabelas;
        bool continuaEmB;
    };
    const Caso kCasos[] = {
        {"sem as tabelas, a estação A continua", false, false},
        {"com as tabelas, a estação A continua", true, false},
        {"com as tabelas, a estação B continua", true, true},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        if (c.comTabelas)
            s_db->runScript(ScriptDaTrava());
        percorrer(c.continuaEmB);
        if (HasFatalFailure())
            return;
    }
}

void MorteDoProcesso::percorrer(bool continuaEmB)
{
    std::filesystem::remove_all(m_pasta);
    std::filesystem::remove_all(m_pasta + "-b");
    const auto inicio = std::chrono::steady_clock::now();
    ProxyDeTeste proxy;
    Observador observador(*s_db);
    const std::string arquivo = ArquivoDoRegistro(m_pasta, IdentidadeDe(*s_db));

    // Calibration: every request of a whole run held in turn, after the server did it.
    LojaComProdutos(*s_db, kProdutos);
    SemGeracoesNoBanco(*s_db); // each run the same requests as the first's
    std::map<int, Estado> estados {{0, Estado {}}}; // [i]: after request i; [0]: before the first
    std::map<int, Fase> fases;
    int requisicoes = 0;
    {
        proxy.segurarNaRequisicao(1, true, true);
        Filho filho(argumentos(proxy, "lancar"));
        const pid_t pid = filho.pid();
        while (!filho.terminou()) {
            if (!proxy.esperarRetencao(100ms))
                continue;
            ASSERT_EQ(proxy.requisicaoRetida(), ++requisicoes);
            estados[requisicoes] = observador.estado(pid);
            fases[requisicoes] = Classificar(estados[requisicoes - 1], estados[requisicoes]);
            proxy.soltar();
        }
        const std::string saida = filho.fim();
        ASSERT_TRUE(filho.saiuBem()) << saida;
        ASSERT_EQ(Campos(saida)["fim"], "0") << saida;
        ASSERT_EQ(Campos(saida)["notas"], std::to_string(kNotas)) << saida;
        ASSERT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(kProdutos));
        ASSERT_FALSE(std::filesystem::exists(arquivo));
    }

    // Each request's note, and the requests of each phase of each note.
    std::map<int, int> notaDe;
    std::map<Fase, std::map<int, std::vector<int>>> porNota;
    int ultimoCommit = 0;
    for (int i = 1, nota = 1; i <= requisicoes; ++i) {
        notaDe[i] = nota;
        if (fases[i] != Fase::Outra && nota <= kNotas)
            porNota[fases[i]][nota].push_back(i);
        if (fases[i] == Fase::CommitDaChamada) {
            ultimoCommit = i;
            ++nota;
        }
    }
    for (int nota = 1; nota <= kNotas; ++nota) {
        SCOPED_TRACE("nota " + std::to_string(nota));
        ASSERT_GE(porNota[Fase::Itens][nota].size(), 1u);
        for (Fase f : {Fase::CommitDosItens, Fase::Chamada, Fase::Limpeza, Fase::CommitDaChamada})
            ASSERT_EQ(porNota[f][nota].size(), 1u) << Nome(f);
    }
    // As many registrations as notes: no other request is taken for one.
    ASSERT_EQ(
        std::count_if(fases.begin(), fases.end(), [](const auto& f) { return f.second == Fase::CommitDaChamada; }),
        kNotas);

    // The kill points: in every note, the first and the last pack of items and each step of its registration,
    // before and after the server alternating; the last note's commit both ways; and a few others: the totals,
    // the start of the registration's transaction, and after the last note.
    std::vector<Ponto> pontos;
    auto primeiraOutraDepois = [&](int i) {
        while (fases[i] != Fase::Outra)
            ++i;
        return i;
    };
    for (int nota = 1; nota <= kNotas; ++nota) {
        const auto& itens = porNota[Fase::Itens][nota];
        pontos.push_back({itens.front(), nota % 2 == 0});
        pontos.push_back({itens.back(), nota % 2 == 1});
        int passo = 0;
        for (Fase f : {Fase::CommitDosItens, Fase::Chamada, Fase::Limpeza, Fase::CommitDaChamada})
            pontos.push_back({porNota[f][nota][0], (nota + passo++) % 2 == 0});
    }
    pontos.push_back({ultimoCommit, !pontos.back().depoisDaResposta});
    pontos.push_back({primeiraOutraDepois(porNota[Fase::CommitDosItens][2][0]), true});
    pontos.push_back({porNota[Fase::Chamada][4][0] - 1, false});
    pontos.push_back({ultimoCommit + 1, true});
    pontos.push_back({requisicoes, false});

    std::map<Fase, int> porFase;
    std::ostringstream tabela;
    tabela << "requisições da geração: " << requisicoes << "\n"
           << "requisição  variante            fase                nota  indecisas     oferecida  notas depois\n";
    for (const Ponto& p : pontos) {
        const int i = p.requisicao;
        const Fase fase = fases[i];
        SCOPED_TRACE(
            "requisição " + std::to_string(i) + (p.depoisDaResposta ? " depois" : " antes") + " (" + Nome(fase) + ")");
        ++porFase[fase];
        LojaComProdutos(*s_db, kProdutos);
        SemGeracoesNoBanco(*s_db); // each run the same requests as the first's

        proxy.segurarNaRequisicao(i, p.depoisDaResposta);
        Filho lancar(argumentos(proxy, "lancar"));
        const pid_t pid = lancar.pid();
        ASSERT_TRUE(Esperar([&] { return proxy.retido() || lancar.terminou(); }, 120s));
        ASSERT_EQ(proxy.requisicaoRetida(), i) << lancar.fim();
        // The server has done up to this request, or up to the one before: the calibration's point.
        EXPECT_EQ(observador.estado(pid), estados[p.depoisDaResposta ? i : i - 1]);
        lancar.matar();
        lancar.fim();
        ASSERT_TRUE(lancar.morto());
        // Held before the server saw it, the last note's commit must still run, as `completa` says: the dead
        // client's end then waits for the server's answer (an end right behind it made the server drop the commit,
        // under load). A commit waits for no lock; another request may (the clearing, on the lock's row), and its
        // end goes at once.
        proxy.soltar(i == ultimoCommit && !p.depoisDaResposta);
        // The restart comes once the server has let go of the killed run's attachment (until then its mark keeps
        // another run out, as it would for any second workstation).
        ASSERT_TRUE(Esperar([&] { return !proxy.algumaConexaoAberta() && !observador.anexado(pid); }, 60s));
        const bool completa = i >= ultimoCommit;
        EXPECT_EQ(observador.contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS") == kNotas, completa);

        // B continues a run the database holds: one whose row A lived to write (A writes its record first, its row
        // next); a run A died between the two is A's own to continue.
        const bool noBanco = !continuaEmB || observador.contar("SELECT COUNT(*) FROM VELMORA_GERACOES") > 0;
        Filho retomar(continuaEmB ? argumentosDeB(proxy, "retomar") : argumentos(proxy, "retomar"));
        const std::string saida = retomar.fim();
        ASSERT_TRUE(retomar.saiuBem()) << saida;
        auto campos = Campos(saida);
        const bool oferecida = campos["oferecida"] == "sim";
        if (campos["registro"] == "sim") {
            EXPECT_EQ(campos["indecisas"], "0") << saida; // every note under way told by its items
        }
        // A run whose last note landed is never offered; any other is, and its continuation completes it.
        EXPECT_EQ(oferecida, !completa && noBanco) << saida;
        if (oferecida) {
            EXPECT_EQ(campos["fim"], std::to_string(static_cast<int>(FimGeracao::Concluida))) << saida;
        }
        if (continuaEmB) {
            EXPECT_FALSE(std::filesystem::exists(ArquivoDoRegistro(m_pasta + "-b", IdentidadeDe(*s_db)))) << saida;
            // A, started again, finds its run completed in the database and offers nothing; or continues it, where
            // its row never was.
            Filho aDeNovo(argumentos(proxy, "retomar"));
            const std::string depois = aDeNovo.fim();
            ASSERT_TRUE(aDeNovo.saiuBem()) << depois;
            EXPECT_EQ(Campos(depois)["oferecida"], !completa && !noBanco ? "sim" : "nao") << depois;
        }
        EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(kProdutos)) << saida;
        EXPECT_EQ(
            observador.contar("SELECT COUNT(*) FROM AUXCADASTRANOTA WHERE CAIXA = " + std::to_string(kNumeroCaixa)), 0);
        EXPECT_FALSE(std::filesystem::exists(arquivo)) << saida;

        tabela << std::setw(10) << i << "  " << std::left << std::setw(20)
               << (p.depoisDaResposta ? "depois do servidor" : "antes do servidor") << std::setw(20) << Nome(fase)
               << std::right << std::setw(4) << (notaDe[i] <= kNotas ? std::to_string(notaDe[i]) : "-") << "  "
               << std::setw(12) << (campos.count("indecisas") ? campos["indecisas"] : "-") << "  " << std::setw(9)
               << (oferecida ? "sim" : "não") << "  " << std::setw(12) << (oferecida ? campos["notas"] : "-") << "\n";
    }
    std::cout << tabela.str();
    std::cout << "pontos: " << pontos.size() << ", tempo: "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio).count()
              << " s\n";
    for (Fase f : {Fase::Itens, Fase::CommitDosItens, Fase::Chamada, Fase::Limpeza, Fase::CommitDaChamada})
        EXPECT_GE(porFase[f], 3) << Nome(f);
    EXPECT_GE(pontos.size(), 30u);
}

} // namespace
