// Stores pending items the way the program does and, in the same run, with the least client code that does the
// same database work, and compares the two: items per second and round trips per item.
//
//   bench_itens [--itens N] [--sem-escrita-forcada] [--fbproxy PATH [--listen HOST:PORT] [--delay-ms MS]]
//
// With --fbproxy the benchmark starts the round-trip counter itself, sends both clients through it and reads
// its counters before and after each timed block. See bench/README.md.

#include "bench/support/ContadorDeTurnos.h"
#include "items/Gerador.h"
#include "items/ItensPendentes.h"
#include "items/LancarProduto.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Fb.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "tests/support/DadosDeTeste.h"
#include "tests/support/TestDatabase.h"

#include <ibase.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

constexpr long kBloco = 500; // items per turn of each client

struct Opcoes
{
    long itens = 10000;
    std::string fbproxy;
    std::string escuta = "127.0.0.2:3050";
    std::string atrasoMs = "0";
    bool escritaForcada = true;
};

struct Medida
{
    double segundos = 0;
    double cpu = 0; // the client's own processor time
    long turnos = 0;
    void somar(const Medida& m)
    {
        segundos += m.segundos;
        cpu += m.cpu;
        turnos += m.turnos;
    }
};

// Times one block of work, with the round trips it made when the counter is there.
template <typename Trabalho>
Medida Medir(ContadorDeTurnos* contador, Trabalho trabalho)
{
    Medida m;
    const long antes = contador ? contador->turnos() : 0;
    const auto t0 = Relogio::now();
    const double cpu0 = CpuDoProcesso();
    trabalho();
    m.cpu = CpuDoProcesso() - cpu0;
    m.segundos = std::chrono::duration<double>(Relogio::now() - t0).count();
    if (contador)
        m.turnos = contador->turnos() - antes;
    return m;
}

// The program's way: the pending-items query with its update object and hook, item construction over the
// products query, each item posted and committed at once.
class ComoOPrograma : DadosDeTeste
{
public:
    explicit ComoOPrograma(const std::vector<std::string>& params)
        : DadosDeTeste(params)
    {
        abrir();
        TBProdutos.open();
        TBProdutos.first();
        entradas = {regime(), Perfil::Venda, true, 1};
    }
    std::size_t produtos() const { return TBProdutos.recordCount(); }

    // Stores the items of the next k products; their item numbers go to primeiro and ultimo.
    void lancar(long k, std::int64_t& primeiro, std::int64_t& ultimo)
    {
        for (long i = 0; i < k; ++i) {
            LancarProduto(TBProdutos, TBAuxCadNota, entradas);
            ultimo = TBAuxCadNota.fieldByName("ITEM").asInteger();
            if (i == 0)
                primeiro = ultimo;
            TBProdutos.next();
        }
    }

private:
    EntradasItem entradas;
};

// The floor: one prepared insert of the same 109 columns with the item number drawn inline, executed once per
// item in a transaction the server commits after each statement. It stores the rows the program has just
// stored (under cash register 888887), read beforehand straight into the insert's own message format, so the
// timed loop does nothing but execute.
class Piso
{
public:
    explicit Piso(const std::string& alvo)
    {
        std::string colunas, valores;
        for (const ColunaItem& c : kColunasItem) {
            if (c.tipo == TipoColuna::DefinidaNoBanco)
                continue;
            std::string nome(c.nome);
            colunas += (colunas.empty() ? "" : ", ") + nome;
            if (nome == "ITEM") {
                valores += ", GEN_ID(GEN_AUXCADASTRANOTA_ID, 1)";
                continue;
            }
            valores += valores.empty() ? "?" : ", ?";
            m_selecao += m_selecao.empty() ? "888887" : ", " + nome;
        }
        m_insercao = "INSERT INTO AUXCADASTRANOTA (" + colunas + ") VALUES (" + valores + ")";

        try {
            Firebird::IMaster* master = db::master();
            m_provider.reset(master->getDispatcher());
            db::FbRef<Firebird::IXpbBuilder> dpb(
                master->getUtilInterface()->getXpbBuilder(&m_st, Firebird::IXpbBuilder::DPB, nullptr, 0));
            dpb->insertString(&m_st, isc_dpb_user_name, "SYSDBA");
            const std::string senha = testsupport::sysdbaPassword();
            dpb->insertString(&m_st, isc_dpb_password, senha.c_str());
            dpb->insertString(&m_st, isc_dpb_lc_ctype, "ISO8859_1");
            m_att.reset(
                m_provider->attachDatabase(&m_st, alvo.c_str(), dpb->getBufferLength(&m_st), dpb->getBuffer(&m_st)));

            db::FbRef<Firebird::IXpbBuilder> tpb(
                master->getUtilInterface()->getXpbBuilder(&m_st, Firebird::IXpbBuilder::TPB, nullptr, 0));
            for (int tag :
                {isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_write, isc_tpb_wait, isc_tpb_autocommit})
                tpb->insertTag(&m_st, static_cast<unsigned char>(tag));
            m_tra.reset(m_att->startTransaction(&m_st, tpb->getBufferLength(&m_st), tpb->getBuffer(&m_st)));

            m_insert.reset(m_att->prepare(&m_st, m_tra.get(), 0, m_insercao.c_str(), 3, 0));
            // The insert's parameters, all nullable, serve as the select's output format too.
            db::FbRef<Firebird::IMessageMetadata> declarado(m_insert->getInputMetadata(&m_st));
            db::FbRef<Firebird::IMetadataBuilder> construtor(declarado->getBuilder(&m_st));
            for (unsigned i = 0; i < declarado->getCount(&m_st); ++i)
                construtor->setType(&m_st, i, declarado->getType(&m_st, i) | 1u);
            m_formato.reset(construtor->getMetadata(&m_st));
        } catch (const Firebird::FbException& e) {
            throw db::DbError::from(e, m_insercao);
        }
    }
    ~Piso()
    {
        try {
            if (m_insert) {
                m_insert->free(&m_st);
                m_insert.forget();
            }
            if (m_tra) {
                m_tra->commit(&m_st);
                m_tra.forget();
            }
            if (m_att) {
                m_att->detach(&m_st);
                m_att.forget();
            }
        } catch (const Firebird::FbException&) {
        }
    }

    // The program's items primeiro..ultimo, as insert messages; not timed.
    void ler(std::int64_t primeiro, std::int64_t ultimo)
    {
        const std::string sql = "SELECT " + m_selecao + " FROM AUXCADASTRANOTA WHERE CAIXA = 888888 AND ITEM BETWEEN "
            + std::to_string(primeiro) + " AND " + std::to_string(ultimo) + " ORDER BY ITEM";
        try {
            m_linhas.clear();
            db::FbRef<Firebird::IStatement> sel(m_att->prepare(&m_st, m_tra.get(), 0, sql.c_str(), 3, 0));
            db::FbRef<Firebird::IResultSet> cursor(
                sel->openCursor(&m_st, m_tra.get(), nullptr, nullptr, m_formato.get(), 0));
            std::vector<unsigned char> buffer(m_formato->getMessageLength(&m_st));
            while (cursor->fetchNext(&m_st, buffer.data()) == Firebird::IStatus::RESULT_OK)
                m_linhas.push_back(buffer);
            cursor->close(&m_st);
            cursor.forget();
            sel->free(&m_st);
            sel.forget();
        } catch (const Firebird::FbException& e) {
            throw db::DbError::from(e, sql);
        }
    }
    std::size_t lidas() const { return m_linhas.size(); }

    void gravar()
    {
        try {
            for (auto& linha : m_linhas)
                m_insert->execute(&m_st, m_tra.get(), m_formato.get(), linha.data(), nullptr, nullptr);
        } catch (const Firebird::FbException& e) {
            throw db::DbError::from(e, m_insercao);
        }
    }

private:
    db::Status m_st;
    std::string m_insercao, m_selecao;
    db::FbRef<Firebird::IProvider> m_provider;
    db::FbRef<Firebird::IAttachment> m_att;
    db::FbRef<Firebird::ITransaction> m_tra;
    db::FbRef<Firebird::IStatement> m_insert;
    db::FbRef<Firebird::IMessageMetadata> m_formato;
    std::vector<std::vector<unsigned char>> m_linhas;
};

// Forced writes make the server flush the database file at every commit, one commit per item here; without
// them the figures show what the client and the wire cost. The setting belongs to the database file.
// The demo store, its products repeated under new codes until enough of them have stock.
void PrepararProdutos(const testsupport::TestDatabase& banco, long itens)
{
    const std::string comEstoque = "SELECT COUNT(*) FROM PRODUTOS WHERE COALESCE(ESTOQUEATUAL, 0.000) > 0.000 AND "
                                   "COALESCE(PRECOCUSTO, CAST(PRECOVENDA * 0.6 AS NUMERIC(15,2))) >= 0.01";
    for (int copia = 1; banco.scalar(comEstoque).asInteger() < itens; ++copia)
        banco.execute("INSERT INTO PRODUTOS (CODIGO, PRODUTO, APRESENTACAO, LABORATORIO, PRECOCUSTO, PRECOVENDA, "
                      "UNIDADE, NCM, CEST, TRIBUTACAO, ORIGEMPRODUTO, ALIQUOTA, ESTOQUEATUAL) "
                      "SELECT CODIGO + "
            + std::to_string(copia * 2000)
            + ", PRODUTO, APRESENTACAO, LABORATORIO, PRECOCUSTO, PRECOVENDA, UNIDADE, NCM, CEST, TRIBUTACAO, "
              "ORIGEMPRODUTO, ALIQUOTA, ESTOQUEATUAL FROM PRODUTOS WHERE CODIGO BETWEEN 1 AND 2000");
}

void Uso()
{
    std::fprintf(stderr,
        "uso: bench_itens [--itens N] [--sem-escrita-forcada] [--fbproxy CAMINHO [--listen HOST:PORTA] "
        "[--delay-ms MS]]\n");
}

} // namespace

int main(int argc, char** argv)
{
    Opcoes o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto valor = [&]() -> std::string {
            if (i + 1 >= argc) {
                Uso();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--itens")
            o.itens = std::stol(valor());
        else if (a == "--fbproxy")
            o.fbproxy = valor();
        else if (a == "--listen")
            o.escuta = valor();
        else if (a == "--delay-ms")
            o.atrasoMs = valor();
        else if (a == "--sem-escrita-forcada")
            o.escritaForcada = false;
        else {
            Uso();
            return 2;
        }
    }
    if (o.itens <= 0) {
        Uso();
        return 2;
    }

    try {
        std::fprintf(stderr, "preparando o banco de demonstração...\n");
        testsupport::TestDatabase banco({"db/demo-data.sql"});
        PrepararProdutos(banco, o.itens);
        if (!o.escritaForcada)
            banco.desligarEscritaForcada();

        std::optional<ContadorDeTurnos> contador;
        std::string host = "127.0.0.1";
        int porta = 3050;
        if (!o.fbproxy.empty()) {
            contador.emplace(o.fbproxy, o.escuta, o.atrasoMs);
            host = contador->host();
            porta = contador->porta();
        }
        std::vector<std::string> params = banco.params(host);
        for (auto& linha : params)
            if (linha.rfind("Port=", 0) == 0)
                linha = "Port=" + std::to_string(porta);
        const std::string alvo = host + "/" + std::to_string(porta) + ":" + banco.path();
        ContadorDeTurnos* c = contador ? &*contador : nullptr;

        // The two clients take turns, block by block, so that whatever else the machine does weighs on both alike.
        ComoOPrograma comoOPrograma(params);
        Piso piso(alvo);
        if (static_cast<long>(comoOPrograma.produtos()) < o.itens)
            throw std::runtime_error("produtos com estoque insuficientes");
        Medida programa, minimo;
        for (long feitos = 0; feitos < o.itens; feitos += kBloco) {
            const long k = std::min(kBloco, o.itens - feitos);
            std::int64_t primeiro = 0, ultimo = 0;
            programa.somar(Medir(c, [&] { comoOPrograma.lancar(k, primeiro, ultimo); }));
            piso.ler(primeiro, ultimo);
            if (static_cast<long>(piso.lidas()) != k)
                throw std::runtime_error("o piso não achou as linhas gravadas pelo programa");
            minimo.somar(Medir(c, [&] { piso.gravar(); }));
        }

        const double n = static_cast<double>(o.itens);
        std::printf("itens: %ld   servidor: %s:%d   atraso: %s ms por sentido   escrita forçada: %s\n", o.itens,
            host.c_str(), porta, contador ? o.atrasoMs.c_str() : "-", o.escritaForcada ? "sim" : "não");
        auto linha = [&](const char* nome, const Medida& m) {
            std::printf("%-9s %8.3f s  %9.0f itens/s  %7.1f µs de CPU do cliente/item", nome, m.segundos,
                n / m.segundos, m.cpu / n * 1e6);
            if (c)
                std::printf("  %6.3f idas e voltas/item", static_cast<double>(m.turnos) / n);
            std::printf("\n");
        };
        linha("programa", programa);
        linha("piso", minimo);
        std::printf("razão programa/piso (itens/s): %.3f\n", minimo.segundos / programa.segundos);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_itens: %s\n", e.what());
        return 1;
    }
    return 0;
}
