// Times the municipality search the way the dialog runs it, against a fresh database holding all 5,571
// municipalities on the local server:
//   abrir      a new query with the dialog's statement, ConfiguraPesquisa, open (every municipality)
//   pesquisar  one search with a value on a prepared query, and one with an empty value (all rows again)
//   ordenar    a click on the "Município" title (OrdenarGrid through the dialog's grid)
//   dialogo    constructing the dialog with its grid model (its query opened), and destroying it
//
//   bench_pesquisa [--repeticoes N] [--contendo]
//
// --contendo sets ENTERPARAPESQUISAR to "Y" (CONTAINING); otherwise the search is by prefix (STARTING WITH).
// Each figure is the minimum and the median of N repetitions, in milliseconds.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "search/AnfitriaoPesquisa.h"
#include "search/ClausulaPesquisa.h"
#include "search/FPesquisaIBGE.h"
#include "search/ModeloGrid.h"
#include "search/OrdenarGrid.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

const std::vector<std::string> kSqlMunicipios = {
    "SELECT ID",
    "     , NOME",
    "     , IDUF",
    "FROM MUNICIPIOS",
    "WHERE UPPER(NOME) STARTING WITH UPPER(:NOME)",
    "ORDER BY NOME",
};

// The main window's part, as small as the dialog allows.
class Anfitriao : public AnfitriaoPesquisa
{
public:
    Anfitriao(const std::vector<std::string>& params, std::string flag)
        : m_flag(std::move(flag))
    {
        m_connection.params() = params;
        m_connection.setLoginPrompt(false);
        m_leitura.setReadOnly(true);
        m_connection.setDefaultReadTransaction(&m_leitura);
        m_connection.open();
    }
    db::Connection& conexao() override { return m_connection; }
    std::string enterParaPesquisar() override { return m_flag; }
    void ConfiguraPesquisa(db::Query& Dataset) override { ::ConfiguraPesquisa(Dataset, m_flag); }
    void SearchRegister(db::Query& FDQuery, std::string_view NomeParametro, std::string_view ValorParametro) override
    {
        ::SearchRegister(FDQuery, NomeParametro, ValorParametro);
    }
    void OrdenarGrid(const ColunaGrid& Column) override { ::OrdenarGrid(Column); }
    QLineEdit* caixaCodIBGE() override { return &m_codIBGE; }
    QLineEdit* caixaCidade() override { return &m_cidade; }
    QLineEdit* caixaEstado() override { return &m_estado; }

private:
    std::string m_flag;
    db::Connection m_connection;
    db::Transaction m_leitura {m_connection};
    QLineEdit m_codIBGE, m_cidade, m_estado;
};

struct Figura
{
    double minimo, mediana;
};

Figura medir(int repeticoes, const std::function<void()>& antes, const std::function<void()>& medido)
{
    std::vector<double> ms;
    for (int i = 0; i < repeticoes; ++i) {
        antes();
        const auto t0 = Relogio::now();
        medido();
        ms.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    return {ms.front(), n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2};
}

void imprimir(const char* nome, Figura f, std::size_t linhas)
{
    std::printf("%-34s min %8.2f ms   mediana %8.2f ms   (%zu linhas)\n", nome, f.minimo, f.mediana, linhas);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int repeticoes = 20;
    bool contendo = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--repeticoes") && i + 1 < argc)
            repeticoes = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--contendo"))
            contendo = true;
        else {
            std::fprintf(stderr, "uso: %s [--repeticoes N] [--contendo]\n", argv[0]);
            return 2;
        }
    }

    const std::string flag(contendo ? "Y" : "N");

    testsupport::TestDatabase banco;
    banco.loadMunicipios();
    banco.execute("INSERT INTO PADRAO (CODIGO, ENTERPARAPESQUISAR) VALUES (1, '" + flag + "')");
    Anfitriao anfitriao(banco.params(), flag);
    std::printf("%d repetições, %s\n", repeticoes, flag == "Y" ? "CONTAINING" : "STARTING WITH");

    {
        std::unique_ptr<db::Query> q;
        const Figura f = medir(
            repeticoes, [&] { q = std::make_unique<db::Query>(anfitriao.conexao()); },
            [&] {
                q->setSqlLines(kSqlMunicipios);
                anfitriao.ConfiguraPesquisa(*q);
                q->open();
            });
        imprimir("abrir (ConfiguraPesquisa + open)", f, q->recordCount());
    }
    {
        db::Query q(anfitriao.conexao());
        q.setSqlLines(kSqlMunicipios);
        anfitriao.ConfiguraPesquisa(q);
        q.open();
        const Figura comValor = medir(
            repeticoes, [] {}, [&] { SearchRegister(q, "NOME", "São"); });
        imprimir("pesquisar \"São\"", comValor, q.recordCount());
        const Figura vazia = medir(
            repeticoes, [] {}, [&] { SearchRegister(q, "NOME", ""); });
        imprimir("pesquisar vazio (todos)", vazia, q.recordCount());
    }
    {
        TFrmPesquisaIBGE dialogo(anfitriao);
        auto* grid = dialogo.findChild<QTableView*>(QStringLiteral("IB_Grid1"));
        const Figura f = medir(
            repeticoes, [] {}, [&] { emit grid->horizontalHeader()->sectionClicked(1); });
        imprimir("ordenar por Município (clique)", f, static_cast<std::size_t>(grid->model()->rowCount()));
    }
    {
        std::unique_ptr<TFrmPesquisaIBGE> dialogo;
        std::size_t linhas = 0;
        const Figura f = medir(
            repeticoes, [&] { dialogo.reset(); },
            [&] {
                dialogo = std::make_unique<TFrmPesquisaIBGE>(anfitriao);
                linhas = static_cast<std::size_t>(
                    dialogo->findChild<QTableView*>(QStringLiteral("IB_Grid1"))->model()->rowCount());
            });
        imprimir("dialogo (construir com o modelo)", f, linhas);
        dialogo.reset();
        const Figura mostrar = medir(
            repeticoes, [&] { dialogo = std::make_unique<TFrmPesquisaIBGE>(anfitriao); },
            [&] {
                dialogo->show();
                QApplication::processEvents();
            });
        imprimir("dialogo (mostrar e pintar)", mostrar, linhas);
    }
    return 0;
}
