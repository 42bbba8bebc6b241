/*
 * Sets up the connection and a bare window with four edit boxes, so searches can run without the
 * real main window. The flag is read from PADRAO again on each configuration, so a test may change
 * the row between calls.
 */
#include "tests/search/AnfitriaoTeste.h"

#include "platform/db/Query.h"
#include "search/ClausulaPesquisa.h"
#include "search/OrdenarGrid.h"

#include <QVBoxLayout>

ConexaoTeste::ConexaoTeste(const std::vector<std::string>& params)
{
    connection.params() = params;
    connection.setLoginPrompt(false);
    leitura.setReadOnly(true);
    connection.setDefaultReadTransaction(&leitura);
    connection.open();
}

namespace {

QLineEdit* caixa(QWidget* janela, const char* nome, int limite)
{
    auto* edit = new QLineEdit(janela);
    edit->setObjectName(QString::fromLatin1(nome));
    // Zero means no limit; passed on, setMaxLength(0) would leave a box that takes no text.
    if (limite > 0)
        edit->setMaxLength(limite);
    janela->layout()->addWidget(edit);
    return edit;
}

} // namespace

AnfitriaoTeste::AnfitriaoTeste(const std::vector<std::string>& params)
    : m_conexao(params)
{
    // Comes before the boxes, since caixa adds each one to this layout.
    new QVBoxLayout(&m_janela);
    m_codIBGE = caixa(&m_janela, "EdtCodIBGE", 0);
    m_cidade = caixa(&m_janela, "EdtCidade", 30);
    m_estado = caixa(&m_janela, "EdtEstado", 2);
    for (QLineEdit* e : {m_codIBGE, m_cidade, m_estado})
        e->setReadOnly(true);
    m_cep = caixa(&m_janela, "EdtCEP", 0);
}

std::string AnfitriaoTeste::enterParaPesquisar()
{
    db::Query padrao(m_conexao.connection);
    padrao.setSql("SELECT CODIGO, ENTERPARAPESQUISAR FROM PADRAO");
    padrao.open();
    return padrao.fieldByName("ENTERPARAPESQUISAR").asString();
}

void AnfitriaoTeste::ConfiguraPesquisa(db::Query& Dataset)
{
    ::ConfiguraPesquisa(Dataset, enterParaPesquisar());
}

// The leading :: reaches the free function; without it the method would call itself without end.
void AnfitriaoTeste::SearchRegister(db::Query& FDQuery, std::string_view NomeParametro, std::string_view ValorParametro)
{
    // Counted before the search runs, so one that throws counts too.
    ++m_pesquisas;
    ::SearchRegister(FDQuery, NomeParametro, ValorParametro);
}

void AnfitriaoTeste::OrdenarGrid(const ColunaGrid& Column)
{
    ::OrdenarGrid(Column);
}
