#include "app/FHistorico.h"
#include "generation/RegistroGeracao.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"
#include "tests/app/JanelaComLoja.h"
#include "tests/generation/BaseDeTeste.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// What the window promises about an interrupted run once the program is started again: the run's record, kept in
// the operator's data folder, is found, decided, restored and continued, and every product ends in exactly one note.
class Registro : public JanelaComLoja
{
protected:
    void SetUp() override
    {
        JanelaComLoja::SetUp();
        s_db->execute("UPDATE PADRAO SET SPEDREGIMETRIBUTARIO = 'LP'");
    }

    std::unique_ptr<TFrmPrincipal> janelaPreenchida()
    {
        auto j = abrirJanela(pasta);
        PreencherVendaDeTeste(*j);
        j->Memo1->setPlainText(QStringLiteral("lote de transferência\nconferido"));
        return j;
    }

    // A run of 450 products whose second note the database refuses: note 1 registered, 250 products left, and the
    // window closed afterwards (the program ended).
    void geracaoInterrompida()
    {
        LojaComProdutos(*s_db, 450);
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 2");
        {
            auto j = janelaPreenchida();
            mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
            j->BTNLancar->click();
        }
        s_db->execute("SET GENERATOR G_TESTE_FALHAR_EM TO 0");
        mensagens.clear();
    }

    static std::int64_t contar(const std::string& sql) { return s_db->scalar(sql).asInteger(); }
};

TEST_F(Registro, DepoisDeReabrirAJanelaRestauraOsDadosEContinua)
{
    geracaoInterrompida();
    auto j = abrirJanela(pasta);
    ASSERT_EQ(mensagens.texts().size(), 1) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(mensagens.texts()[0].startsWith(
        QStringLiteral("Uma geração de notas neste banco de dados não terminou (iniciada em ")))
        << mensagens.texts()[0].toStdString();
    EXPECT_TRUE(mensagens.texts()[0].contains(QStringLiteral(
        "): 1 nota(s) cadastrada(s); 250 produto(s) ficaram sem nota. Os dados dela voltaram à janela")));
    // Every input of the run is back, as it was typed.
    EXPECT_EQ(j->EdtDestinatario->text(), QStringLiteral("Farmácia Destino Ltda"));
    EXPECT_EQ(j->EdtCEP->maskedText(), QStringLiteral("01310-100"));
    EXPECT_EQ(j->EdtCPFCNPJ->maskedText(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(j->EdtTelefone->maskedText(), QStringLiteral("(  )    -    "));
    EXPECT_EQ(j->Memo1->toPlainText(), QStringLiteral("lote de transferência\nconferido"));
    EXPECT_TRUE(j->RBVenda->isChecked());
    EXPECT_EQ(j->IB_LookupCombo1KeyValue(), 1);
    EXPECT_TRUE(j->ChkDestacarICMS->isChecked());
    EXPECT_TRUE(j->BTNContinuar->isEnabled());
    EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar (250)"));
    EXPECT_TRUE(j->BTNDescartar->isEnabled());
    EXPECT_TRUE(j->BTNDescartar->isVisible());

    // "Continuar" asks, as the run button does, about what it will register; "Não", the default, writes nothing.
    mensagens.clear();
    j->BTNContinuar->click();
    const QString kPergunta
        = QStringLiteral("Serão cadastradas 2 nota(s) com 250 produto(s), total R$\u00A0750,00, para Farmácia Destino "
                         "Ltda (11.222.333/0001-81).\n\nGerar as notas agora?");
    EXPECT_EQ(mensagens.questions(), QStringList {kPergunta});
    EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
    EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar (250)"));

    mensagens.clear();
    mensagens.queueAnswer(Answer::Yes);
    j->BTNContinuar->click();
    EXPECT_EQ(mensagens.questions(), QStringList {kPergunta});
    EXPECT_EQ(mensagens.texts(),
        QStringList {QStringLiteral(
            "Notas cadastradas com sucesso!!! Esta continuação cadastrou 2 nota(s) (notas 2 e 3), com 250 produto(s), "
            "total R$\u00A0750,00. Com a geração interrompida, são 3 nota(s) e 450 produto(s) em notas. Todos os "
            "produtos "
            "com estoque agora já faziam parte da geração interrompida.")});
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
    EXPECT_FALSE(j->BTNContinuar->isEnabled());
    EXPECT_FALSE(j->BTNDescartar->isVisible());
    EXPECT_FALSE(std::filesystem::exists(j->registro() ? j->registro()->arquivo() : std::string()));

    // Done: a window opened now offers nothing.
    j.reset();
    mensagens.clear();
    auto k = abrirJanela(pasta);
    EXPECT_TRUE(mensagens.texts().isEmpty()) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(k->BTNContinuar->isEnabled());
    EXPECT_EQ(k->registro(), nullptr);
}

// "Lançar Items na Nota" keeps its meaning, but while a run is unfinished it asks first, and by default does
// nothing; "Descartar" gives the record up only once confirmed.
TEST_F(Registro, LancarPerguntaAntesEDescartarConfirma)
{
    geracaoInterrompida();
    auto j = abrirJanela(pasta);
    mensagens.clear();
    j->BTNLancar->click(); // the default answer: no
    ASSERT_EQ(mensagens.questions().size(), 1);
    EXPECT_TRUE(mensagens.questions()[0].startsWith(
        QStringLiteral("Uma geração de notas neste banco de dados não terminou: 200 produto(s) já estão nas notas que "
                       "ela cadastrou.")))
        << mensagens.questions()[0].toStdString();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
    EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar (250)"));

    j->BTNDescartar->click(); // default: no
    ASSERT_EQ(mensagens.questions().size(), 2);
    EXPECT_TRUE(
        mensagens.questions()[1].startsWith(QStringLiteral("Descartar a geração interrompida? 1 nota(s) dela "
                                                           "foram cadastradas e 250 produto(s) ficaram sem nota")));
    EXPECT_TRUE(j->BTNContinuar->isEnabled());

    mensagens.queueAnswer(Answer::Yes);
    j->BTNDescartar->click();
    EXPECT_FALSE(j->BTNContinuar->isEnabled());
    EXPECT_FALSE(j->BTNDescartar->isEnabled());
    EXPECT_EQ(j->registro(), nullptr);
    mensagens.clear();
    auto k = abrirJanela(pasta);
    EXPECT_TRUE(mensagens.texts().isEmpty());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
}

// A completed run is in "Histórico", newest first, and its spreadsheet begins with a heading naming the database.
TEST_F(Registro, HistoricoMostraAGeracaoConcluidaESalvaComCabecalho)
{
    LojaComProdutos(*s_db, 450);
    auto j = janelaPreenchida();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNLancar->click();
    ASSERT_EQ(mensagens.texts().size(), 1);
    ASSERT_TRUE(mensagens.texts()[0].startsWith(QStringLiteral("Notas cadastradas com sucesso!!!")));

    const std::filesystem::path arquivo = std::filesystem::path(pasta.dados()) / "historico.csv";
    int linhas = -1;
    QStringList celulas;
    bool salvo = false;
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<TFrmHistorico*>(QApplication::activeModalWidget());
        if (!d)
            return;
        linhas = d->GridHistorico->rowCount();
        for (int c = 0; c < d->GridHistorico->columnCount() && linhas > 0; ++c)
            celulas << d->GridHistorico->item(0, c)->text();
        d->escolherArquivo = [&] { return QString::fromStdString(arquivo.string()); };
        d->BTNSalvar->click();
        salvo = std::filesystem::exists(arquivo);
        d->BTNFechar->click();
    });
    j->BTNHistorico->click();
    ASSERT_EQ(linhas, 1);
    EXPECT_EQ(celulas.mid(1, 1), QStringList {j->EdtDestinatario->text()});
    EXPECT_EQ(celulas.mid(5, 2), (QStringList {QStringLiteral("3"), QStringLiteral("450")}));
    ASSERT_TRUE(salvo);

    std::ifstream in(arquivo, std::ios::binary);
    std::string cabecalho;
    std::string titulos;
    std::string geracao;
    std::getline(in, cabecalho);
    std::getline(in, titulos);
    std::getline(in, geracao);
    EXPECT_EQ(cabecalho.rfind("\xEF\xBB\xBFGerações concluídas;Gerado em ", 0), 0u) << cabecalho;
    EXPECT_NE(cabecalho.find(";Banco de dados: "), std::string::npos) << cabecalho;
    EXPECT_EQ(cabecalho.find("Destinatário"), std::string::npos) << cabecalho;
    EXPECT_EQ(titulos.rfind("Concluída em;Destinatário;", 0), 0u) << titulos;
    EXPECT_NE(geracao.find(";3;450;"), std::string::npos) << geracao;
}

// The company's regime decides the items' tax codes: a continuation under another regime is refused, naming it.
TEST_F(Registro, ContinuarRecusaRegimeQueMudou)
{
    geracaoInterrompida();
    auto j = abrirJanela(pasta);
    s_db->execute("UPDATE PADRAO SET SPEDREGIMETRIBUTARIO = 'SN'");
    mensagens.clear();
    j->BTNContinuar->click();
    ASSERT_EQ(mensagens.texts().size(), 1);
    EXPECT_TRUE(mensagens.texts()[0].contains(
        QStringLiteral("o regime tributário da empresa mudou desde ela (era “LP”, agora é “SN”)")))
        << mensagens.texts()[0].toStdString();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), 1);
    EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar (250)"));

    s_db->execute("UPDATE PADRAO SET SPEDREGIMETRIBUTARIO = 'LP'");
    mensagens.clear();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNContinuar->click();
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
}

// A continuation that fails before it reads its products keeps the list it started from.
TEST_F(Registro, FalhaNoInicioDaContinuacaoMantemALista)
{
    geracaoInterrompida();
    auto j = abrirJanela(pasta);
    // The refused note's items wait in the table; clearing them fails once.
    s_db->runScript("CREATE EXCEPTION E_TESTE_LIMPEZA 'limpeza recusada pelo teste';\nCOMMIT;\nSET TERM ^;\n"
                    "CREATE TRIGGER T_TESTE_LIMPEZA FOR AUXCADASTRANOTA BEFORE DELETE AS BEGIN\n"
                    "  EXCEPTION E_TESTE_LIMPEZA;\nEND^\nSET TERM ;^\n"
                    "GRANT USAGE ON EXCEPTION E_TESTE_LIMPEZA TO TRIGGER T_TESTE_LIMPEZA;\nCOMMIT;\n");
    mensagens.clear();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNContinuar->click();
    s_db->runScript("DROP TRIGGER T_TESTE_LIMPEZA;\nDROP EXCEPTION E_TESTE_LIMPEZA;\nCOMMIT;\n");
    ASSERT_EQ(mensagens.texts().size(), 2) << mensagens.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(mensagens.texts()[0].contains(QStringLiteral("limpeza recusada pelo teste")))
        << mensagens.texts()[0].toStdString();
    EXPECT_TRUE(mensagens.texts()[1].startsWith(
        QStringLiteral("Geração interrompida: 0 nota(s) cadastrada(s); 250 produto(s) ficaram sem nota.")))
        << mensagens.texts()[1].toStdString();
    EXPECT_EQ(j->produtosSemNota().size(), 250u);
    EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar (250)"));

    mensagens.clear();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNContinuar->click();
    EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
}

// Listed products that are gone from the register, have no stock now or fell under a cent are named with their
// reason, and products with stock that the interrupted run never had are counted.
TEST_F(Registro, ContinuacaoNomeiaOQueDeixouDeFora)
{
    geracaoInterrompida();
    auto j = abrirJanela(pasta);
    const auto lista = j->produtosSemNota();
    ASSERT_EQ(lista.size(), 250u);
    const std::string apagado = lista[0].codigo;
    const std::string zerado = lista[1].codigo;
    const std::string barato = lista[2].codigo;
    s_db->execute("DELETE FROM PRODUTOS WHERE CODIGO = " + apagado);
    s_db->execute("UPDATE PRODUTOS SET ESTOQUEATUAL = 0 WHERE CODIGO = " + zerado);
    s_db->execute("UPDATE PRODUTOS SET PRECOCUSTO = 0.001 WHERE CODIGO = " + barato);
    s_db->execute("INSERT INTO PRODUTOS (CODIGO, PRODUTO, PRECOCUSTO, ESTOQUEATUAL) VALUES (900003, 'NOVO', 2, 1)");
    mensagens.clear();
    mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?"
    j->BTNContinuar->click();
    ASSERT_EQ(mensagens.texts().size(), 1);
    EXPECT_EQ(mensagens.texts()[0],
        QStringLiteral(
            "Notas cadastradas com sucesso!!! Esta continuação cadastrou 2 nota(s) (notas 2 e 3), com 247 "
            "produto(s), total R$\u00A0741,00. Com a geração interrompida, são 3 nota(s) e 447 produto(s) em "
            "notas. 3 produto(s) da lista ficaram de fora, sem nota: %1 (não está "
            "mais no cadastro); %2 PRODUTO %2 (sem estoque agora); %3 PRODUTO %3 (valor abaixo de um "
            "centavo). 1 produto(s) com estoque não faziam parte da geração interrompida e não entraram em "
            "nota.")
            .arg(QString::fromStdString(apagado), QString::fromStdString(zerado), QString::fromStdString(barato)));
    auto m = NotasPorProduto(*s_db);
    EXPECT_EQ(m.size(), 450u - 3u);
    for (const auto& [codigo, notas] : m)
        EXPECT_EQ(notas, 1) << codigo;
    EXPECT_EQ(j->registro(), nullptr);
}

// A note of unknown outcome that only the operator can tell about (its items were cleared since): it stays in the
// record, the list and every summary through a continuation of the other products, and is then decided by the
// operator, either way, with every product in exactly one note in the end.
TEST_F(Registro, NotaIncertaFicaAteOOperadorDecidir)
{
    for (const bool cadastrada : {true, false}) {
        SCOPED_TRACE(cadastrada ? "a nota estava cadastrada" : "a nota não estava cadastrada");
        std::filesystem::remove_all(pasta.dados());
        LojaComProdutos(*s_db, 450);
        // A run stopped after its first note, as a window would have left it.
        {
            DadosDeTeste base(s_db->paramsDoPrograma());
            RegistroGeracao registro(pasta.dados(), IdentidadeDe(*s_db));
            Geracao g(base);
            g.setRegistro(&registro);
            struct : ObservadorGeracao
            {
                Geracao* g = nullptr;
                void notaCadastrada(int) override { g->parar(); }
            } obs;
            obs.g = &g;
            ASSERT_EQ(g.executar(EntradasDeTeste(), obs).fim, FimGeracao::Parada);
            // Its second note's answer was lost and a continuation cleared its items before anyone could tell.
            std::vector<std::string> produtos;
            std::vector<std::int64_t> itens;
            for (int i = 201; i <= 400; ++i) {
                produtos.push_back(std::to_string(i));
                itens.push_back(1000000 + i);
            }
            registro.notaEmAndamento(2, "0000000000000000001", 0, produtos, itens, Currency::parse("600"));
            registro.notaIncerta(2);
            registro.soOperador(2);
            if (cadastrada) {
                EntradasGeracao e = EntradasDeTeste();
                e.produtos = produtos;
                ObservadorGeracao semRegistro;
                ASSERT_EQ(Geracao(base).executar(e, semRegistro).fim, FimGeracao::Concluida);
            }
        }
        mensagens.clear();
        auto j = abrirJanela(pasta);
        ASSERT_EQ(mensagens.texts().size(), 1);
        EXPECT_TRUE(mensagens.texts()[0].contains(QStringLiteral(
            "1 nota(s) cadastrada(s); 50 produto(s) ficaram sem nota. A nota 2 pode ter sido cadastrada: confira no "
            "sistema (seus 200 produto(s) ficam fora da continuação).")))
            << mensagens.texts()[0].toStdString();
        EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar (50)"));

        // The operator has not looked yet: the other products go on, the note stays.
        mensagens.clear();
        mensagens.queueAnswer(Answer::Cancel);
        mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?", about the other products
        j->BTNContinuar->click();
        ASSERT_EQ(mensagens.questions().size(), 2);
        EXPECT_TRUE(mensagens.questions()[1].startsWith(PerguntaDaGeracao(1, 50)))
            << mensagens.questions()[1].toStdString();
        EXPECT_TRUE(mensagens.questions()[0].startsWith(
            QStringLiteral("A nota 2 da geração interrompida (200 produto(s), total R$\u00A0600,00) pode ter sido "
                           "cadastrada")))
            << mensagens.questions()[0].toStdString();
        ASSERT_EQ(mensagens.texts().size(), 1);
        EXPECT_EQ(mensagens.texts()[0],
            QStringLiteral(
                "Continuação concluída: cadastrou 1 nota(s) (nota 3), com 50 produto(s), total R$\u00A0150,00. "
                "Com a geração interrompida, são 2 nota(s) e 250 produto(s) em notas. Todos os produtos com "
                "estoque agora já faziam parte da geração interrompida. A nota 2 pode ter sido cadastrada: "
                "confira no sistema (seus 200 produto(s) ficam fora da continuação). “Continuar” pergunta "
                "por ela de novo."));
        EXPECT_TRUE(j->BTNContinuar->isEnabled());
        EXPECT_EQ(j->BTNContinuar->text(), QStringLiteral("&Continuar"));
        ASSERT_EQ(j->notasIncertas().size(), 1u);
        EXPECT_EQ(j->notasIncertas()[0].produtos.size(), 200u);
        const std::string arquivo = pasta.caminho() + "lista.csv";
        ASSERT_TRUE(j->SalvarListaSemNota(QString::fromStdString(arquivo)));
        std::ifstream in(arquivo, std::ios::binary);
        std::stringstream csv;
        csv << in.rdbuf();
        EXPECT_NE(
            csv.str().find("\r\n201;PRODUTO 201;2;1,5;na nota 2, que pode ter sido cadastrada"), std::string::npos);

        // It survives the window too, and is asked about again.
        j.reset();
        mensagens.clear();
        j = abrirJanela(pasta);
        EXPECT_TRUE(j->BTNContinuar->isEnabled());
        mensagens.clear();
        mensagens.queueAnswer(cadastrada ? Answer::Yes : Answer::No);
        if (!cadastrada)
            mensagens.queueAnswer(Answer::Yes); // "Gerar as notas agora?", its products being back
        j->BTNContinuar->click();
        // Nothing is left to register once the note counts as registered: nothing to ask about.
        ASSERT_EQ(mensagens.questions().size(), cadastrada ? 1 : 2);
        if (!cadastrada) {
            EXPECT_TRUE(mensagens.questions()[1].startsWith(PerguntaDaGeracao(1, 200)))
                << mensagens.questions()[1].toStdString();
        }
        if (cadastrada) {
            EXPECT_EQ(mensagens.texts(), QStringList {QStringLiteral("Notas cadastradas com sucesso!!!")});
        } else {
            // Its products are back in the continuation, which goes on at once.
            EXPECT_EQ(mensagens.texts(),
                QStringList {QStringLiteral("Notas cadastradas com sucesso!!! Esta continuação cadastrou 1 nota(s) "
                                            "(nota 4), com 200 produto(s), total R$\u00A0600,00. Com a geração "
                                            "interrompida, são 3 nota(s) e 450 produto(s) em notas. Todos os produtos "
                                            "com estoque agora já faziam parte da geração interrompida.")});
        }
        EXPECT_EQ(NotasPorProduto(*s_db), CadaProdutoUmaVez(450));
        EXPECT_EQ(j->registro(), nullptr);
        EXPECT_FALSE(j->BTNContinuar->isEnabled());
    }
}

} // namespace
