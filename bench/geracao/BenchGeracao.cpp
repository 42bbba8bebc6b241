// Times whole generation runs of the main window and, in the same run, three references that do the same database
// work: the floor of the original design (one inline-generator insert per item in a server-side auto-commit
// transaction, the registration procedure and the clearing every 200 items), the one-transaction bound (the same
// inserts, each note's in one transaction committed before its registration), both with the least client code,
// and the true lower bound, on the server (each note wholly in one EXECUTE BLOCK and its commit; see
// LimiteNoServidor.h).
//
//   bench_geracao [--produtos 1000,10000,50000] [--fbproxy PATH] [--escuta HOST:PORT] [--atraso-ms 2]
//                 [--produtos-atraso 1000,...] [--so-atraso] [--sem-escrita-forcada] [--so-programa] [--previa]
//                 [--sem-piso] [--sem-prova] [--rodadas N] [--transacoes] [--prova [--rodadas 5]]
//
// Each timed set runs floor, bound, server bound, program, program, server bound, bound, floor, and reports the
// means: whatever the disk or the machine does meanwhile weighs on all alike. --sem-piso leaves the floor and the
// one-transaction bound out; --rodadas N repeats the set and ends with the least and median of each figure. The
// store has db/trava.sql (the lock row and the notes' proof) unless --sem-prova. --transacoes follows the server's
// oldest snapshot during the program's runs (Transacoes.h): how far garbage collection was held back.
//
// --prova: the program's run alone over two stores built alike, one of them with db/trava.sql (the lock row, the
// run's row and the registrations' proofs), in alternating rounds; per store the median time and round trips per note,
// and the ratio of the times pair by pair.
//
// Prints products per second, the ratio to the floor and the bounds, round trips per product counted through
// fbproxy (when given), the same run with the added one-way delay, the time per note by tenth of the run, the peak
// memory of the program's run and of the whole process, and the longest time the gauge went without a repaint
// during a run.

#include "app/FPrevia.h"
#include "app/Gauge.h"
#include "app/PrincipalUNT.h"
#include "bench/geracao/LimiteNoServidor.h"
#include "bench/geracao/Medida.h"
#include "bench/geracao/Transacoes.h"
#include "bench/support/ContadorDeTurnos.h"
#include "bench/support/Decimos.h"
#include "bench/support/MemoriaDoProcesso.h"
#include "items/Constantes.h"
#include "items/ItensPendentes.h"
#include "items/LancarProduto.h"
#include "platform/db/Connection.h"
#include "platform/db/Fb.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"
#include "tests/support/TestDatabase.h"

#include <ibase.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

struct Opcoes
{
    std::vector<long> produtos = {1000, 10000, 50000};
    std::string fbproxy;
    std::string atrasoMs = "2";
    std::vector<long> produtosAtraso = {1000};
    bool soPrograma = false; // the program's run alone, for profiling
    bool previa = false; // the preview of the same store against its run
    bool soAtraso = false; // only the set with the added delay
    bool escritaForcada = true;
    bool prova = false; // the same store without and with db/trava.sql, side by side
    bool comTabelaDeProva = true; // the side-by-side store with db/trava.sql, as the store's administrator sets it up
    bool comPiso = true; // the side-by-side sets with the floor and the one-transaction bound
    bool transacoes = false; // the server's oldest snapshot followed during the program's runs
    int rodadas = 0; // 0: 5 for --prova, 1 for the side-by-side sets
    std::string escuta = "127.0.0.2:3050"; // where fbproxy listens (the port must stay 3050)

    int rodadasDaProva() const { return rodadas > 0 ? rodadas : 5; }
    int rodadasDoLadoALado() const { return rodadas > 0 ? rodadas : 1; }
};

constexpr const char* kLoja = R"(
INSERT INTO PADRAO (CODIGO, RAZAOSOCIAL, ESTADO, SPEDREGIMETRIBUTARIO, ENTERPARAPESQUISAR)
VALUES (1, 'FARMACIA BENCH', 'SP', 'LP', 'N');
INSERT INTO CONFIGURACAONOTASFISCAIS (CODIGO, DESCRICAO, NATUREZA, EMISSOR, CFOPMESMOESTADO, CFOPOUTROESTADO)
VALUES (1, 'VENDA', 'S', 'P', 5102, 6102);
COMMIT;
)";

// n products of every tax class, with fractional stock and some without cost price.
std::string produtos(long n)
{
    // SET TERM is needed because the block holds semicolons of its own. Stock is at least 1 and
    // the cost, real or derived, stays above 0.01, so the floor's SELECT returns all n products
    // and dividing by n is exact. Product 7, for example, has no cost, sells at 5.60 (so its
    // derived cost is 3.36) and has 1 + 7 + 0.375 = 8.375 in stock.
    return "SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INT = 1; BEGIN WHILE (I <= " + std::to_string(n)
        + ") DO BEGIN INSERT INTO PRODUTOS (CODIGO, PRODUTO, APRESENTACAO, PRECOCUSTO, PRECOVENDA, NCM, TRIBUTACAO, "
          "ORIGEMPRODUTO, ALIQUOTA, ESTOQUEATUAL) VALUES (:I, 'PRODUTO ' || :I, 'CX 10 COMP', "
          "IIF(MOD(:I, 7) = 0, NULL, 1.25 + MOD(:I, 300) / 100.0), 4.90 + MOD(:I, 500) / 10.0, '30049099', "
          "DECODE(MOD(:I, 5), 0, 'Base de Cálculo Integral', 1, 'Base de Cálculo Reduzida', 2, 'Isenta', "
          "3, 'Não Tributada', 'Substituição Tributária'), MOD(:I, 3), 18, 1 + MOD(:I, 40) + MOD(:I, 4) * 0.125); "
          "I = I + 1; END END^\nSET TERM ;^\nCOMMIT;\n";
}

long picoDeMemoriaKb()
{
    // On Linux ru_maxrss is in kilobytes and is a high-water mark that never falls, so with
    // several sizes in one run a later figure can still show the peak of an earlier size.
    rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

bool temProva(const testsupport::TestDatabase& db)
{
    return db.scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VELMORA_NOTAS'").asInteger() > 0;
}

void limpar(const testsupport::TestDatabase& db, bool comProva = false)
{
    db.execute("DELETE FROM NOTASENTRADASESAIDAS");
    db.execute("DELETE FROM AUXCADASTRANOTA");
    // Every round starts from the same store: the runs kept in the database go, with their proofs, as the script
    // allows for runs completed (and the window asks nothing before a run that would repeat one); so do the proofs
    // the bound writes as the earlier version did.
    if (comProva) {
        db.execute("DELETE FROM VELMORA_PROVAS");
        db.execute("DELETE FROM VELMORA_GERACOES");
        db.execute("DELETE FROM VELMORA_NOTAS");
    }
}

// Records when the gauge paints.
class Pinturas : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A gap is measured when the paint that ends it arrives, so the first one runs from
        // iniciar to the first paint. With paints at 0.1 s, 0.5 s and 0.6 s the result is 0.4 s.
        if (e->type() == QEvent::Paint) {
            double agora = static_cast<double>(m_relogio.nsecsElapsed()) * 1e-9;
            m_maior = std::max(m_maior, agora - m_ultima);
            m_ultima = agora;
        }
        // Returning false lets the event go on to the gauge, which still paints as usual.
        return false;
    }
    void iniciar()
    {
        // Must be called just before the run: it restarts the clock and forgets earlier paints,
        // otherwise the time spent opening and filling the window would count as a gap.
        m_relogio.start();
        m_ultima = 0;
        m_maior = 0;
    }
    double maior() const { return m_maior; }

private:
    QElapsedTimer m_relogio;
    double m_ultima = 0;
    double m_maior = 0;
};

void preencher(TFrmPrincipal& j)
{
    // The preview and the generation both go through here, so the two times compared by --previa
    // come from the same form contents.
    j.RBVenda->setChecked(true);
    j.IB_LookupCombo1->setCurrentIndex(0);
    j.EdtDestinatario->setText(QStringLiteral("Farmácia Destino Ltda"));
    j.EdtEndereco->setText(QStringLiteral("Avenida Paulista"));
    j.EdtNumero->setText(QStringLiteral("1000"));
    j.EdtBairro->setText(QStringLiteral("Bela Vista"));
    j.EdtCodIBGE->setText(QStringLiteral("3550308"));
    j.EdtCidade->setText(QStringLiteral("São Paulo"));
    j.EdtEstado->setText(QStringLiteral("SP"));
    j.EdtCEP->setMaskedText(QStringLiteral("01310100"));
    j.EdtCPFCNPJ->setMaskedText(QStringLiteral("11222333000181"));
    j.EdtIE->setText(QStringLiteral("110.042.490.114"));
}

// The preview as the operator gets it: the Visualizar button, until its dialog shows the notes.
double previaComoOPrograma(const testsupport::TestDatabase& db)
{
    auto pasta = std::filesystem::temp_directory_path() / ("velmora-bench-previa-" + std::to_string(getpid()));
    std::filesystem::create_directories(pasta);
    {
        std::ofstream ini(pasta / "Tarvisk.ini");
        ini << "[Tarvisk]\nServidor=127.0.0.1\nCaminho=" << db.path()
            << "\nUsuario=SYSDBA\nSenha=" << testsupport::sysdbaPassword() << "\n";
    }
    MessageCapture mensagens;
    double segundos = 0;
    {
        TFrmPrincipal j(pasta.string() + "/", nullptr, pasta.string() + "/dados");
        j.show();
        while (!j.iniciada()) // it connects once it has been painted
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        preencher(j);
        auto t0 = Relogio::now();
        QTimer fechar;
        fechar.setInterval(1);
        QObject::connect(&fechar, &QTimer::timeout, [&] {
            auto* d = dynamic_cast<TFrmPrevia*>(QApplication::activeModalWidget());
            if (!d || d->calculando() || !d->previa())
                return;
            segundos = std::chrono::duration<double>(Relogio::now() - t0).count();
            fechar.stop();
            d->BTNFechar->click();
        });
        fechar.start();
        j.BTNVisualizarClick();
    }
    std::filesystem::remove_all(pasta);
    if (!mensagens.texts().isEmpty() || segundos == 0)
        throw std::runtime_error(
            "a visualização não terminou bem: " + mensagens.texts().join(QStringLiteral(" | ")).toStdString());
    return segundos;
}

// The program's way: the main window, filled in as an operator would, and its run button.
Resultado comoOPrograma(const testsupport::TestDatabase& db, const std::string& servidor, ContadorDeTurnos* contador,
    bool olharTransacoes = false)
{
    auto pasta = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(pasta);
    {
        std::ofstream ini(pasta / "Tarvisk.ini");
        ini << "[Tarvisk]\nServidor=" << servidor << "\nCaminho=" << db.path()
            << "\nUsuario=SYSDBA\nSenha=" << testsupport::sysdbaPassword() << "\n";
    }
    MessageCapture mensagens;
    Resultado r;
    // The window's memory is the run's too: the peak counts from before it is made.
    ZerarPicoDeMemoria();
    r.memoriaAntesKb = MemoriaResidenteKb();
    {
        TFrmPrincipal j(pasta.string() + "/", nullptr, pasta.string() + "/dados");
        j.show();
        while (!j.iniciada()) // it connects once it has been painted
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        preencher(j);
        r.memoriaJanelaKb = MemoriaResidenteKb();
        Pinturas pinturas;
        j.Gauge1->installEventFilter(&pinturas);
        long antes = contador ? contador->turnos() : 0;
        pinturas.iniciar();
        auto t0 = Relogio::now();
        auto agora = [&] { return std::chrono::duration<double>(Relogio::now() - t0).count(); };
        // A note is done when the gauge reaches its last product: the run reports a note's 200th product only
        // once the note is registered. The first product marks the start of the first note.
        std::vector<std::pair<double, int>> avancos;
        QTimer acompanhar;
        acompanhar.setTimerType(Qt::PreciseTimer);
        acompanhar.setInterval(1);
        QObject::connect(&acompanhar, &QTimer::timeout, [&] {
            const int feitos = j.Gauge1->progress();
            if (feitos > 0 && avancos.empty())
                r.memoriaPrimeiroProdutoKb = MemoriaResidenteKb();
            if (feitos > 0 && (avancos.empty() || avancos.back().second != feitos))
                avancos.emplace_back(agora(), feitos);
        });
        acompanhar.start();
        std::optional<TransacoesDoServidor> transacoes;
        if (olharTransacoes) {
            transacoes.emplace(db.params());
            transacoes->iniciar();
        }
        double cpu0 = CpuDoProcesso();
        // The run is what is measured: its clocks start again when the question before it is answered, the
        // working out of its notes for that question left to the preview's own figure.
        mensagens.queueAnswer(Answer::Yes);
        mensagens.onShow([&](const QString& texto) {
            if (!texto.startsWith(QStringLiteral("Serão cadastradas")))
                return;
            antes = contador ? contador->turnos() : 0;
            pinturas.iniciar();
            cpu0 = CpuDoProcesso();
            t0 = Relogio::now();
        });
        j.BTNLancarClick();
        mensagens.onShow(nullptr);
        r.cpu = CpuDoProcesso() - cpu0;
        r.segundos = agora();
        acompanhar.stop();
        if (transacoes) {
            transacoes->parar();
            r.transacoesIniciadas = transacoes->iniciadas();
            r.maiorAtrasoDoSnapshot = transacoes->maiorAtraso();
            r.atrasoDoSnapshotNoFim = transacoes->atrasoNoFim();
        }
        r.maiorIntervaloSemPintar = pinturas.maior();
        if (contador)
            r.turnos = contador->turnos() - antes;
        const int total = j.Gauge1->maxValue();
        if (!avancos.empty()) {
            r.inicioDasNotas = avancos.front().first;
            std::size_t k = 0;
            for (int fim = kItensPorNota; fim < total + kItensPorNota; fim += kItensPorNota) {
                // The last note's items are all built before it is registered when it is not a full one.
                if (fim >= total && total % kItensPorNota != 0) {
                    r.fimDasNotas.push_back(r.segundos);
                    break;
                }
                while (k < avancos.size() && avancos[k].second < fim)
                    ++k;
                r.fimDasNotas.push_back(k < avancos.size() ? avancos[k].first : r.segundos);
            }
        }
    }
    r.picoDeMemoriaKb = PicoDeMemoriaKb();
    std::filesystem::remove_all(pasta);
    // The success message goes on with the run's summary.
    if (mensagens.texts().size() != 1
        || !mensagens.texts().front().startsWith(QStringLiteral("Notas cadastradas com sucesso!!!")))
        throw std::runtime_error(
            "a geração não terminou bem: " + mensagens.texts().join(QStringLiteral(" | ")).toStdString());
    r.notas = static_cast<std::size_t>(db.scalar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS").asInteger());
    return r;
}

// The floor, straight on the client library: the products read as the program reads them, one prepared insert of
// the same row per product, and every 200 the procedure and the clearing. Each insert is committed by the server
// as it runs (the original design), or, for the one-transaction bound, each note's inserts go in one transaction
// committed right before its registration.
class Piso
{
public:
    Piso(const testsupport::TestDatabase& db, const std::string& servidor, bool transacaoPorNota = false)
        : m_transacaoPorNota(transacaoPorNota)
    {
        // Attaching happens here and not in executar, so the cost of connecting stays out of the
        // timed part.
        db::Status st;
        auto* util = db::master()->getUtilInterface();
        db::FbRef<Firebird::IXpbBuilder> dpb(util->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        std::string senha = testsupport::sysdbaPassword();
        dpb->insertString(&st, isc_dpb_password, senha.c_str());
        // With this character set the server takes statement text as Latin-1, which is why
        // trabalho converts the procedure call before preparing it.
        dpb->insertString(&st, isc_dpb_lc_ctype, "ISO8859_1");
        std::string alvo = servidor + "/3050:" + db.path();
        auto* provedor = db::master()->getDispatcher();
        m_att.reset(provedor->attachDatabase(&st, alvo.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st)));
        // getDispatcher hands out a counted reference, which has to be given back once the
        // attachment exists.
        provedor->release();
    }
    ~Piso()
    {
        db::Status st;
        try {
            // A successful detach already releases the interface, so forget keeps the smart
            // reference from releasing it again. Exceptions stop here because one leaving a
            // destructor would end the program.
            m_att->detach(&st);
            m_att.forget();
        } catch (...) {
        }
    }

    Resultado executar(ContadorDeTurnos* contador)
    {
        Resultado r;
        long antes = contador ? contador->turnos() : 0;
        auto t0 = Relogio::now();
        double cpu0 = CpuDoProcesso();
        // Everything in trabalho is timed, including preparing the statements and reading the
        // products, since the program's run has to do such work too.
        trabalho();
        r.cpu = CpuDoProcesso() - cpu0;
        r.segundos = std::chrono::duration<double>(Relogio::now() - t0).count();
        if (contador)
            r.turnos = contador->turnos() - antes;
        return r;
    }

private:
    Firebird::ITransaction* transacao(bool autocommit)
    {
        db::Status st;
        std::vector<unsigned char> tpb
            = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_write, isc_tpb_wait};
        if (autocommit)
            tpb.push_back(isc_tpb_autocommit);
        return m_att->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
    }

    Firebird::IStatement* preparar(Firebird::ITransaction* t, const std::string& sql)
    {
        db::Status st;
        // Prefetching brings the column and parameter descriptions back with the prepare, so
        // asking for the metadata later costs no further round trip. The length 0 means that the
        // text ends at its null character; 3 is the SQL dialect.
        return m_att->prepare(&st, t, 0, sql.c_str(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    }

    void trabalho()
    {
        db::Status st;
        Firebird::ITransaction* auto_ = transacao(true);
        // The products as the program reads them, cast to the types of the item columns they fill.
        std::string produtos = "SELECT CAST(CODIGO AS VARCHAR(20)), CAST(TRIM(PRODUTO || ' ' || "
                               "COALESCE(APRESENTACAO, '')) AS VARCHAR(120)), CAST(ESTOQUEATUAL AS NUMERIC(18,4)), "
                               "CAST(COALESCE(UNIDADE, 'UN') AS VARCHAR(6)), CAST(COALESCE(PRECOCUSTO, "
                               "CAST(PRECOVENDA * 0.6 AS NUMERIC(15,2))) AS NUMERIC(18,4)), "
                               "CAST(TRIBUTACAO AS VARCHAR(30)), CAST(COALESCE(NCM, '30045090') AS VARCHAR(8)), "
                               "CAST(COALESCE(ORIGEMPRODUTO, '0') AS VARCHAR(1)) FROM PRODUTOS "
                               "WHERE COALESCE(ESTOQUEATUAL, 0.000) > 0.000 AND COALESCE(PRECOCUSTO, "
                               "CAST(PRECOVENDA * 0.6 AS NUMERIC(15,2))) >= 0.01";
        // The insert: the product's values as parameters, the fixed codes and zeros as literals.
        // The insert names the same 109 columns as the program's and sends every value as a parameter, as the
        // program does; only the item number is drawn inline.
        std::string colunas, valores;
        std::vector<std::string> parametrosPorNome; // column of each parameter, in order
        for (const auto& c : kColunasItem) {
            if (c.tipo == TipoColuna::DefinidaNoBanco)
                continue;
            std::string nome(c.nome);
            colunas += (colunas.empty() ? "" : ", ") + nome;
            valores += std::string(valores.empty() ? "" : ", ")
                + (nome == "ITEM" ? "GEN_ID(GEN_AUXCADASTRANOTA_ID, 1)" : "?");
            if (nome != "ITEM")
                parametrosPorNome.push_back(nome);
        }
        auto parametro = [&](const char* nome) {
            auto at = std::find(parametrosPorNome.begin(), parametrosPorNome.end(), nome);
            return static_cast<unsigned>(at - parametrosPorNome.begin());
        };
        Firebird::IStatement* insert
            = preparar(auto_, "INSERT INTO AUXCADASTRANOTA (" + colunas + ") VALUES (" + valores + ")");
        Firebird::IStatement* apagar = preparar(auto_, "DELETE FROM AUXCADASTRANOTA WHERE CAIXA = 888888");
        std::string chamada = "EXECUTE PROCEDURE PROC_CADASTRANOTA (888888, 1, 'V', CURRENT_DATE, CURRENT_DATE, "
                              "'11.222.333/0001-81', '110.042.490.114', 'Destino', 'Avenida', 1000, NULL, 'Centro', "
                              "'São Paulo', 3550308, 'SP', '01310-100', NULL, NULL, '55', '1', NULL, 0";
        for (int i = 23; i <= 48; ++i)
            chamada += ", 0";
        chamada += ", 9, NULL, NULL, 'Y', 'G', 'N', 'N', 0, 0, 0, 'P', 'C', 'DI', 'DINHEIRO', NULL, NULL, NULL, NULL, "
                   "NULL, NULL)";
        std::string latin1;
        for (std::size_t i = 0; i < chamada.size(); ++i) {
            auto c = static_cast<unsigned char>(chamada[i]);
            if (c == 0xC3)
                latin1.push_back(static_cast<char>(0xC0 | (static_cast<unsigned char>(chamada[++i]) & 0x3F)));
            else
                latin1.push_back(static_cast<char>(c));
        }
        Firebird::IStatement* procedimento = nullptr;

        Firebird::IStatement* select = preparar(auto_, produtos);
        db::FbRef<Firebird::IMessageMetadata> saida(select->getOutputMetadata(&st));
        db::FbRef<Firebird::IMessageMetadata> entrada(insert->getInputMetadata(&st));
        std::vector<unsigned char> linha(saida->getMessageLength(&st));
        std::vector<std::vector<unsigned char>> linhas;
        Firebird::IResultSet* cursor = select->openCursor(&st, auto_, nullptr, nullptr, saida.get(), 0);
        while (cursor->fetchNext(&st, linha.data()) == Firebird::IStatus::RESULT_OK)
            linhas.push_back(linha);
        cursor->close(&st);

        std::vector<unsigned char> parametros(entrada->getMessageLength(&st));
        // The values every item shares, written once: NULL where the program stores NULL, the fixed codes and zeros.
        for (unsigned i = 0; i < parametrosPorNome.size(); ++i) {
            const std::string& nome = parametrosPorNome[i];
            const ColunaItem& c = *std::find_if(
                kColunasItem.begin(), kColunasItem.end(), [&](const ColunaItem& x) { return x.nome == nome; });
            short nulo = c.tipo == TipoColuna::Nula ? -1 : 0;
            std::memcpy(&parametros[entrada->getNullOffset(&st, i)], &nulo, 2);
            unsigned char* at = &parametros[entrada->getOffset(&st, i)];
            unsigned tipo = entrada->getType(&st, i) & ~1u;
            if (nulo)
                continue;
            if (tipo == SQL_VARYING) {
                const char* texto = nome == "CST" ? "40"
                    : nome == "IDENTIFICADO"      ? "SIM"
                    : nome == "LOTECORRETO"       ? "Y"
                                                  : "N";
                short n = static_cast<short>(std::strlen(texto));
                std::memcpy(at, &n, 2);
                std::memcpy(at + 2, texto, static_cast<std::size_t>(n));
            } else if (tipo == SQL_LONG) {
                ISC_LONG v = nome == "CAIXA" ? 888888 : 1;
                std::memcpy(at, &v, 4);
            } else {
                ISC_INT64 v = 0;
                std::memcpy(at, &v, 8);
            }
        }
        auto copiar = [&](const std::vector<unsigned char>& de, unsigned campo, unsigned para) {
            unsigned tamanho
                = saida->getType(&st, campo) == SQL_VARYING + 1 || saida->getType(&st, campo) == SQL_VARYING
                ? 2u
                    + static_cast<unsigned>(
                        de[saida->getOffset(&st, campo)] | de[saida->getOffset(&st, campo) + 1] << 8)
                : saida->getLength(&st, campo);
            std::memcpy(&parametros[entrada->getOffset(&st, para)], &de[saida->getOffset(&st, campo)], tamanho);
            std::memcpy(&parametros[entrada->getNullOffset(&st, para)], &de[saida->getNullOffset(&st, campo)], 2);
        };
        int itens = 0;
        Firebird::ITransaction* daNota = m_transacaoPorNota ? transacao(false) : nullptr;
        auto registrar = [&] {
            if (daNota) {
                daNota->commit(&st);
                daNota = transacao(false);
            }
            Firebird::ITransaction* t = transacao(false);
            if (!procedimento)
                procedimento = preparar(t, latin1);
            procedimento->execute(&st, t, nullptr, nullptr, nullptr, nullptr);
            t->commit(&st);
            apagar->execute(&st, auto_, nullptr, nullptr, nullptr, nullptr);
            itens = 0;
        };
        for (const auto& p : linhas) {
            // Parameters in column order: CODIGOPRODUTO, PRODUTO, QUANTIDADE, UNIDADE, VALORUNITARIO, SUBTOTAL,
            // TOTAL, TRIBUTACAO, NCM, ORIGEM.
            copiar(p, 0, parametro("CODIGOPRODUTO"));
            copiar(p, 1, parametro("PRODUTO"));
            copiar(p, 2, parametro("QUANTIDADE"));
            copiar(p, 3, parametro("UNIDADE"));
            copiar(p, 4, parametro("VALORUNITARIO"));
            ISC_INT64 quantidade, valor;
            std::memcpy(&quantidade, &p[saida->getOffset(&st, 2)], 8);
            std::memcpy(&valor, &p[saida->getOffset(&st, 4)], 8);
            ISC_INT64 total = (quantidade * valor + 5000) / 10000;
            std::memcpy(&parametros[entrada->getOffset(&st, parametro("SUBTOTAL"))], &total, 8);
            std::memcpy(&parametros[entrada->getOffset(&st, parametro("TOTAL"))], &total, 8);
            copiar(p, 5, parametro("TRIBUTACAO"));
            copiar(p, 6, parametro("NCM"));
            copiar(p, 7, parametro("ORIGEM"));
            insert->execute(&st, daNota ? daNota : auto_, entrada.get(), parametros.data(), nullptr, nullptr);
            if (++itens == 200)
                registrar();
        }
        if (itens > 0)
            registrar();
        select->free(&st);
        insert->free(&st);
        apagar->free(&st);
        procedimento->free(&st);
        if (daNota)
            daNota->commit(&st);
        auto_->commit(&st);
    }

    db::FbRef<Firebird::IAttachment> m_att;
    bool m_transacaoPorNota;
};

void imprimir(const char* como, long n, const Resultado& r, const Resultado* piso, const Resultado* limite = nullptr,
    const Resultado* limiteNoServidor = nullptr, const Resultado* emDoisCommits = nullptr)
{
    std::printf("  %-36s %8.2f s %9.0f produtos/s", como, r.segundos, static_cast<double>(n) / r.segundos);
    std::printf("  %4.0f µs de CPU/produto", r.cpu * 1e6 / static_cast<double>(n));
    if (piso)
        std::printf("  %5.2f x mais rápido que o piso", piso->segundos / r.segundos);
    if (limite)
        std::printf("  %5.2f x o tempo do limite", r.segundos / limite->segundos);
    if (limiteNoServidor)
        std::printf("  %5.2f x o tempo do limite no servidor", r.segundos / limiteNoServidor->segundos);
    if (emDoisCommits)
        std::printf("  %5.2f x o do limite em dois commits", r.segundos / emDoisCommits->segundos);
    if (r.turnos >= 0)
        std::printf("  %6.3f idas e voltas/produto", static_cast<double>(r.turnos) / static_cast<double>(n));
    if (r.maiorIntervaloSemPintar > 0)
        std::printf("  barra: maior intervalo sem pintar %.0f ms", r.maiorIntervaloSemPintar * 1000);
    std::printf("\n");
    std::fflush(stdout);
}

// By tenth of the notes after the first: the first prepares the run's statements (the program's packs among them),
// once per window, and says nothing of how a note's cost moves as the run goes on.
std::vector<double> decimos(const Resultado& r)
{
    if (r.fimDasNotas.size() < 2)
        return {};
    return TempoPorNotaPorDecimo(
        r.fimDasNotas.front(), std::vector<double>(r.fimDasNotas.begin() + 1, r.fimDasNotas.end()));
}

double primeiraNota(const Resultado& r)
{
    return r.fimDasNotas.empty() ? 0 : r.fimDasNotas.front() - r.inicioDasNotas;
}

double ultimoSobrePrimeiro(const std::vector<double>& porDecimo)
{
    return porDecimo.size() < 2 ? 1.0 : porDecimo.back() / porDecimo.front();
}

// The time per note by tenth of the run and, for the program, the peak memory of its run.
void imprimirDecimos(const std::vector<double>& porDecimo, const Resultado& r)
{
    if (porDecimo.empty())
        return;
    std::printf("    primeira nota %.1f ms; as demais, por nota, por décimo da geração (ms):", primeiraNota(r) * 1000);
    for (double t : porDecimo)
        std::printf(" %.1f", t * 1000);
    std::printf("; último/primeiro %.3f", ultimoSobrePrimeiro(porDecimo));
    if (r.picoDeMemoriaKb >= 0)
        std::printf("; pico de memória da geração %ld MB (residentes: %ld MB antes da janela, %ld com ela aberta, %ld "
                    "ao primeiro produto)",
            r.picoDeMemoriaKb / 1024, r.memoriaAntesKb / 1024, r.memoriaJanelaKb / 1024,
            r.memoriaPrimeiroProdutoKb / 1024);
    if (r.transacoesIniciadas >= 0)
        std::printf("; %lld transações durante a geração, o snapshot mais antigo até %lld atrás (%lld no fim)",
            r.transacoesIniciadas, r.maiorAtrasoDoSnapshot, r.atrasoDoSnapshotNoFim);
    std::printf("\n");
    std::fflush(stdout);
}

Opcoes lerOpcoes(int argc, char** argv)
{
    Opcoes o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto valor = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error("falta o valor de " + a);
            return argv[++i];
        };
        if (a == "--produtos") {
            o.produtos.clear();
            std::stringstream lista(valor());
            for (std::string n; std::getline(lista, n, ',');)
                o.produtos.push_back(std::stol(n));
        } else if (a == "--fbproxy") {
            o.fbproxy = valor();
        } else if (a == "--atraso-ms") {
            o.atrasoMs = valor();
        } else if (a == "--sem-escrita-forcada") {
            o.escritaForcada = false;
        } else if (a == "--so-programa") {
            o.soPrograma = true;
        } else if (a == "--previa") {
            o.previa = true;
        } else if (a == "--so-atraso") {
            o.soAtraso = true;
        } else if (a == "--prova") {
            o.prova = true;
        } else if (a == "--rodadas") {
            o.rodadas = std::stoi(valor());
            if (o.rodadas < 1)
                throw std::runtime_error("--rodadas precisa de pelo menos 1");
        } else if (a == "--sem-prova") {
            o.comTabelaDeProva = false;
        } else if (a == "--sem-piso") {
            o.comPiso = false;
        } else if (a == "--transacoes") {
            o.transacoes = true;
        } else if (a == "--escuta") {
            o.escuta = valor();
        } else if (a == "--produtos-atraso") {
            o.produtosAtraso.clear();
            std::stringstream lista(valor());
            for (std::string n; std::getline(lista, n, ',');)
                o.produtosAtraso.push_back(std::stol(n));
        } else {
            throw std::runtime_error("opção desconhecida: " + a);
        }
    }
    return o;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// db/trava.sql as the store's administrator runs it. The bench logs in as SYSDBA, who needs none of its grants.
std::string scriptDaTrava()
{
    std::ifstream arquivo(testsupport::sourceDir() + "/db/trava.sql");
    if (!arquivo)
        throw std::runtime_error("db/trava.sql não encontrado");
    return std::string((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
}

// Pages the server has written to one database's file so far. The attachment stays open for as long as it lives, so
// that the server keeps the database open and its counts run on from run to run; a fresh transaction per look, as
// the monitoring tables are a snapshot per transaction.
class PaginasGravadas
{
public:
    explicit PaginasGravadas(const testsupport::TestDatabase& db)
    {
        m_conexao.params() = db.params();
        m_conexao.open();
    }
    long agora()
    {
        db::Transaction t(m_conexao);
        t.setReadOnly(true);
        t.setAutoCommit(false);
        db::Query q(m_conexao);
        q.setTransaction(&t);
        q.setSql("SELECT I.MON$PAGE_WRITES AS GRAVADAS FROM MON$DATABASE D JOIN MON$IO_STATS I ON I.MON$STAT_ID = "
                 "D.MON$STAT_ID");
        q.open();
        const long n = static_cast<long>(q.field(0).value().asInteger());
        q.close();
        t.commit();
        return n;
    }

private:
    db::Connection m_conexao;
};

// The program's run over the same store without and with the proof table. Both stores are built alike on the same
// server and disk; a round runs one over each, the order turning from round to round (without first in odd rounds,
// with first in even ones), after one run over each that is not counted (the server's caches and the client's
// first preparations).
void compararProva(const Opcoes& o, long n)
{
    testsupport::TestDatabase sem, com;
    for (const testsupport::TestDatabase* db : {&sem, &com}) {
        db->runScript(kLoja);
        db->runScript(produtos(n));
        if (!o.escritaForcada)
            db->desligarEscritaForcada();
    }
    com.runScript(scriptDaTrava());
    PaginasGravadas paginasSem(sem), paginasCom(com);
    std::printf("%ld produtos, sem e com as tabelas das gerações (db/trava.sql), %d rodadas%s\n", n, o.rodadasDaProva(),
        o.escritaForcada ? "" : " (sem escrita forçada)");
    std::fflush(stdout);

    auto rota = [&](const std::string& rotulo, const std::string& servidor, ContadorDeTurnos* contador) {
        auto rodar = [&](const testsupport::TestDatabase& db, bool comProva) {
            limpar(db, comProva);
            PaginasGravadas& paginas = comProva ? paginasCom : paginasSem;
            const long antes = paginas.agora();
            Resultado r = comoOPrograma(db, servidor, contador);
            r.paginasGravadas = paginas.agora() - antes;
            // The table must hold one proof per note, or this is not the run being compared.
            const long provas
                = comProva ? static_cast<long>(db.scalar("SELECT COUNT(*) FROM VELMORA_PROVAS").asInteger()) : 0;
            if (comProva && provas != static_cast<long>(r.notas))
                throw std::runtime_error("a tabela das provas tem " + std::to_string(provas) + " linha(s) para "
                    + std::to_string(r.notas) + " nota(s)");
            return r;
        };
        rodar(sem, false);
        rodar(com, true);
        std::vector<Resultado> rs, rc;
        std::vector<double> razoes;
        auto porNota = [](const Resultado& r) { return static_cast<double>(r.turnos) / static_cast<double>(r.notas); };
        auto linha = [&](const char* qual, const Resultado& r) {
            std::printf("    %s %7.2f s, %ld páginas gravadas", qual, r.segundos, r.paginasGravadas);
            if (r.turnos >= 0)
                std::printf(" (%ld idas e voltas: %.2f/nota, %.4f/produto)", r.turnos, porNota(r),
                    static_cast<double>(r.turnos) / static_cast<double>(n));
        };
        std::printf("  %s\n", rotulo.c_str());
        for (int i = 0; i < o.rodadasDaProva(); ++i) {
            Resultado a, b;
            if (i % 2 == 0) {
                a = rodar(sem, false);
                b = rodar(com, true);
            } else {
                b = rodar(com, true);
                a = rodar(sem, false);
            }
            rs.push_back(a);
            rc.push_back(b);
            razoes.push_back(b.segundos / a.segundos);
            std::printf("   rodada %d (%s primeiro):", i + 1, i % 2 == 0 ? "sem" : "com");
            linha("sem", a);
            std::printf(";");
            linha("com", b);
            std::printf("; com/sem %.3f\n", razoes.back());
            std::fflush(stdout);
        }
        auto tempos = [](const std::vector<Resultado>& v) {
            std::vector<double> t;
            for (const auto& r : v)
                t.push_back(r.segundos);
            return t;
        };
        const std::vector<double> ts = tempos(rs), tc = tempos(rc);
        // The least time too: the machine's other work only ever adds to a run's.
        std::printf("  %s: mediana sem %.2f s, com %.2f s; mínimo sem %.2f s, com %.2f s; com/sem, par a par: mediana "
                    "%.3f (%.3f a %.3f)",
            rotulo.c_str(), mediana(ts), mediana(tc), *std::min_element(ts.begin(), ts.end()),
            *std::min_element(tc.begin(), tc.end()), mediana(razoes), *std::min_element(razoes.begin(), razoes.end()),
            *std::max_element(razoes.begin(), razoes.end()));
        if (contador) {
            std::vector<double> vs, vc;
            for (const auto& r : rs)
                vs.push_back(static_cast<double>(r.turnos));
            for (const auto& r : rc)
                vc.push_back(static_cast<double>(r.turnos));
            std::printf("; idas e voltas por geração: sem %.0f, com %.0f (%+.0f); por nota sem %.3f, com %.3f; por "
                        "produto sem %.4f, com %.4f",
                mediana(vs), mediana(vc), mediana(vc) - mediana(vs),
                mediana(vs) / static_cast<double>(rs.front().notas),
                mediana(vc) / static_cast<double>(rc.front().notas), mediana(vs) / static_cast<double>(n),
                mediana(vc) / static_cast<double>(n));
        }
        std::vector<double> ps, pc;
        for (const auto& r : rs)
            ps.push_back(static_cast<double>(r.paginasGravadas));
        for (const auto& r : rc)
            pc.push_back(static_cast<double>(r.paginasGravadas));
        std::printf("; páginas gravadas por geração (mediana): sem %.0f, com %.0f; %zu notas por geração\n",
            mediana(ps), mediana(pc), rs.front().notas);
        std::fflush(stdout);
    };
    if (!o.soAtraso)
        rota("direto", "127.0.0.1", nullptr);
    if (!o.fbproxy.empty() && !o.soAtraso) {
        ContadorDeTurnos contador(o.fbproxy, o.escuta, "0");
        rota("pelo fbproxy", contador.host(), &contador);
    }
    if (!o.fbproxy.empty()
        && std::find(o.produtosAtraso.begin(), o.produtosAtraso.end(), n) != o.produtosAtraso.end()) {
        ContadorDeTurnos contador(o.fbproxy, o.escuta, o.atrasoMs);
        rota("pelo fbproxy, +" + o.atrasoMs + " ms cada sentido", contador.host(), &contador);
    }
}

// One set: floor, one-transaction bound, server bound, program, program, server bound, one-transaction bound, floor
// (without the floor and one-transaction bound when asked), the means of each; as many sets as rounds, and then
// the least and median of each figure over the rounds.
void ladoALado(const Opcoes& o, const testsupport::TestDatabase& db, long n, const std::string& rotulo,
    const std::string& servidor, ContadorDeTurnos* contador)
{
    const bool comProva = temProva(db);
    auto piso = [&](bool transacaoPorNota) {
        limpar(db, comProva);
        return Piso(db, servidor, transacaoPorNota).executar(contador);
    };
    auto noServidor = [&](bool itensAntes) {
        limpar(db, comProva);
        return LimiteNoServidor(db, servidor, itensAntes).executar(contador);
    };
    auto programa = [&] {
        limpar(db, comProva);
        return comoOPrograma(db, servidor, contador, o.transacoes);
    };
    if (o.soPrograma) {
        for (int i = 0; i < o.rodadasDoLadoALado(); ++i) {
            const Resultado g = programa();
            imprimir(("programa" + rotulo).c_str(), n, g, nullptr);
            imprimirDecimos(decimos(g), g);
        }
        return;
    }
    auto media = [](Resultado a, const Resultado& b) {
        a.segundos = (a.segundos + b.segundos) / 2;
        a.cpu = (a.cpu + b.cpu) / 2;
        a.turnos = a.turnos < 0 ? -1 : (a.turnos + b.turnos) / 2;
        a.maiorIntervaloSemPintar = std::max(a.maiorIntervaloSemPintar, b.maiorIntervaloSemPintar);
        a.picoDeMemoriaKb = std::max(a.picoDeMemoriaKb, b.picoDeMemoriaKb);
        a.memoriaAntesKb = std::max(a.memoriaAntesKb, b.memoriaAntesKb);
        a.memoriaJanelaKb = std::max(a.memoriaJanelaKb, b.memoriaJanelaKb);
        a.memoriaPrimeiroProdutoKb = std::max(a.memoriaPrimeiroProdutoKb, b.memoriaPrimeiroProdutoKb);
        a.transacoesIniciadas = std::max(a.transacoesIniciadas, b.transacoesIniciadas);
        a.maiorAtrasoDoSnapshot = std::max(a.maiorAtrasoDoSnapshot, b.maiorAtrasoDoSnapshot);
        a.atrasoDoSnapshotNoFim = std::max(a.atrasoDoSnapshotNoFim, b.atrasoDoSnapshotNoFim);
        // Each note's end as the mean of the two runs: a tenth's time is the mean of the two.
        a.inicioDasNotas = (a.inicioDasNotas + b.inicioDasNotas) / 2;
        for (std::size_t i = 0; i < a.fimDasNotas.size() && i < b.fimDasNotas.size(); ++i)
            a.fimDasNotas[i] = (a.fimDasNotas[i] + b.fimDasNotas[i]) / 2;
        return a;
    };
    std::vector<double> tPiso, tLimite, tServidor, tDois, tPrograma, razao, razaoDois, razaoPiso, razaoDecimos,
        razaoDecimosServidor, memoria;
    for (int rodada = 0; rodada < o.rodadasDoLadoALado(); ++rodada) {
        Resultado p1, l1, p2, l2;
        if (o.comPiso) {
            p1 = piso(false);
            l1 = piso(true);
        }
        const Resultado s1 = noServidor(false), d1 = noServidor(true), g1 = programa(), g2 = programa(),
                        d2 = noServidor(true), s2 = noServidor(false);
        if (o.comPiso) {
            l2 = piso(true);
            p2 = piso(false);
        }
        const Resultado mp = media(p1, p2), ml = media(l1, l2), ms = media(s1, s2), md = media(d1, d2),
                        mg = media(g1, g2);
        if (o.rodadasDoLadoALado() > 1)
            std::printf("  rodada %d\n", rodada + 1);
        if (o.comPiso) {
            imprimir(("piso (um item por vez)" + rotulo).c_str(), n, mp, nullptr);
            imprimir(("limite (uma transação)" + rotulo).c_str(), n, ml, &mp);
        }
        imprimir(("limite no servidor (bloco por nota)" + rotulo).c_str(), n, ms, o.comPiso ? &mp : nullptr);
        const std::vector<double> ds = decimos(ms);
        imprimirDecimos(ds, ms);
        imprimir(("limite no servidor, em dois commits" + rotulo).c_str(), n, md, o.comPiso ? &mp : nullptr);
        imprimirDecimos(decimos(md), md);
        imprimir(("programa" + rotulo).c_str(), n, mg, o.comPiso ? &mp : nullptr, o.comPiso ? &ml : nullptr, &ms, &md);
        const std::vector<double> dg = decimos(mg);
        imprimirDecimos(dg, mg);
        tPiso.push_back(mp.segundos);
        tLimite.push_back(ml.segundos);
        tServidor.push_back(ms.segundos);
        tPrograma.push_back(mg.segundos);
        razao.push_back(mg.segundos / ms.segundos);
        razaoDois.push_back(mg.segundos / md.segundos);
        tDois.push_back(md.segundos);
        razaoPiso.push_back(mp.segundos / mg.segundos);
        razaoDecimos.push_back(ultimoSobrePrimeiro(dg));
        razaoDecimosServidor.push_back(ultimoSobrePrimeiro(ds));
        memoria.push_back(static_cast<double>(mg.picoDeMemoriaKb) / 1024);
    }
    if (o.rodadasDoLadoALado() < 2)
        return;
    auto faixa = [](const char* oQue, const std::vector<double>& v, const char* unidade) {
        std::printf("    %-52s mínimo %8.3f%s, mediana %8.3f%s\n", oQue, *std::min_element(v.begin(), v.end()), unidade,
            mediana(v), unidade);
    };
    std::printf("  %d rodadas%s:\n", o.rodadasDoLadoALado(), rotulo.c_str());
    if (o.comPiso) {
        faixa("piso", tPiso, " s");
        faixa("limite (uma transação)", tLimite, " s");
    }
    faixa("limite no servidor", tServidor, " s");
    faixa("limite no servidor, em dois commits", tDois, " s");
    faixa("programa", tPrograma, " s");
    faixa("programa / limite no servidor (rodada a rodada)", razao, " x");
    faixa("programa / limite em dois commits (rodada a rodada)", razaoDois, " x");
    if (o.comPiso)
        faixa("programa, x mais rápido que o piso (rodada a rodada)", razaoPiso, " x");
    faixa("programa, último décimo / primeiro", razaoDecimos, " x");
    faixa("limite no servidor, último décimo / primeiro", razaoDecimosServidor, " x");
    faixa("programa, pico de memória da geração", memoria, " MB");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        Opcoes o = lerOpcoes(argc, argv);
        for (long n : o.produtos) {
            if (o.prova) {
                compararProva(o, n);
                continue;
            }
            testsupport::TestDatabase db;
            db.runScript(kLoja);
            db.runScript(produtos(n));
            if (!o.escritaForcada)
                db.desligarEscritaForcada();
            if (o.comTabelaDeProva)
                db.runScript(scriptDaTrava());
            std::printf("%ld produtos%s%s\n", n, o.escritaForcada ? "" : " (sem escrita forçada)",
                o.comTabelaDeProva ? ", com a tabela de prova (db/trava.sql)" : ", sem a tabela de prova");
            if (o.previa) {
                // The preview, then the run, as an operator would have them; each peak counts from its own start.
                const bool comProva = temProva(db);
                limpar(db, comProva);
                ZerarPicoDeMemoria();
                const long antes = MemoriaResidenteKb() / 1024;
                const double previa = previaComoOPrograma(db);
                const long picoPrevia = PicoDeMemoriaKb() / 1024;
                limpar(db, comProva);
                Resultado geracao = comoOPrograma(db, "127.0.0.1", nullptr);
                std::printf("  visualização %8.2f s, pico de memória %ld MB (%ld MB residentes antes da janela); "
                            "geração em seguida %8.2f s, pico de memória %ld MB (%ld MB antes da janela); a "
                            "visualização leva %.1f%% do tempo da geração\n",
                    previa, picoPrevia, antes, geracao.segundos, geracao.picoDeMemoriaKb / 1024,
                    geracao.memoriaAntesKb / 1024, 100 * previa / geracao.segundos);
                std::fflush(stdout);
                continue;
            }
            auto par = [&](const std::string& rotulo, const std::string& servidor, ContadorDeTurnos* contador) {
                ladoALado(o, db, n, rotulo, servidor, contador);
            };
            if (!o.soAtraso) {
                par("", "127.0.0.1", nullptr);
                std::printf("  notas por geração: %lld; memória: pico do processo %ld MB\n",
                    static_cast<long long>(db.scalar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS").asInteger()),
                    picoDeMemoriaKb() / 1024);
            }
            if (!o.fbproxy.empty() && !o.soAtraso) {
                ContadorDeTurnos contador(o.fbproxy, o.escuta, "0");
                par(", pelo fbproxy", contador.host(), &contador);
            }
            if (!o.fbproxy.empty()
                && std::find(o.produtosAtraso.begin(), o.produtosAtraso.end(), n) != o.produtosAtraso.end()) {
                ContadorDeTurnos contador(o.fbproxy, o.escuta, o.atrasoMs);
                par(", +" + o.atrasoMs + " ms cada sentido", contador.host(), &contador);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_geracao: %s\n", e.what());
        return 1;
    }
    return 0;
}
