#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "search/AnfitriaoPesquisa.h"

#include <QLineEdit>
#include <QWidget>

#include <string>
#include <vector>

// A connection as the main window sets it up: a read-only transaction serves every query that reads.
struct ConexaoTeste
{
    db::Connection connection;
    db::Transaction leitura {connection};

    explicit ConexaoTeste(const std::vector<std::string>& params);
};

// Stands in for the main window: its connection, its company defaults row (the first row of PADRAO), the three
// recipient boxes with their limits, and EdtCEP, where the focus lands after the dialog. Its operations forward
// to the search units, as the main window's do; searches are counted, so a test sees that none ran.
class AnfitriaoTeste : public AnfitriaoPesquisa
{
public:
    explicit AnfitriaoTeste(const std::vector<std::string>& params);

    db::Connection& conexao() override { return m_conexao.connection; }
    std::string enterParaPesquisar() override;
    void ConfiguraPesquisa(db::Query& Dataset) override;
    void SearchRegister(db::Query& FDQuery, std::string_view NomeParametro, std::string_view ValorParametro) override;
    void OrdenarGrid(const ColunaGrid& Column) override;
    QLineEdit* caixaCodIBGE() override { return m_codIBGE; }
    QLineEdit* caixaCidade() override { return m_cidade; }
    QLineEdit* caixaEstado() override { return m_estado; }
    QLineEdit* caixaCEP() { return m_cep; }

    QWidget& janela() { return m_janela; }
    int pesquisas() const { return m_pesquisas; }

private:
    ConexaoTeste m_conexao;
    QWidget m_janela;
    QLineEdit* m_codIBGE;
    QLineEdit* m_cidade;
    QLineEdit* m_estado;
    QLineEdit* m_cep;
    int m_pesquisas = 0;
};
