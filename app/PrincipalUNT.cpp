// The main window: reads the operator's boxes, asks the units that own the rules, and shows what they answer.
#include "app/PrincipalUNT.h"

#include "app/Aplicacao.h"
#include "app/ArquivosDoOperador.h"
#include "app/Configuracao.h"
#include "app/FHistorico.h"
#include "app/FPrevia.h"
#include "app/FalhaDeConexao.h"
#include "app/Gauge.h"
#include "app/GeracaoEmSegundoPlano.h"
#include "generation/CadastrarNota.h"
#include "generation/Destinatario.h"
#include "generation/Planilhas.h"
#include "generation/Relogio.h"
#include "generation/Textos.h"
#include "platform/db/ClientLibrary.h"
#include "platform/db/DbError.h"
#include "platform/widgets/AccessibleNames.h"
#include "platform/widgets/AfterFirstPaint.h"
#include "platform/widgets/EnterRule.h"
#include "platform/widgets/Latin1Validator.h"
#include "platform/widgets/MaskedEdit.h"
#include "platform/widgets/Messages.h"
#include "platform/widgets/RadioArrows.h"
#include "search/ClausulaPesquisa.h"
#include "search/FPesquisaIBGE.h"
#include "search/OrdenarGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

namespace {

constexpr int kTamanhoInformacoesAdicionais = 5000;

constexpr const char* kDicaSomenteLeitura
    = "Para preencher os campos CÓD.IBGE, CIDADE E ESTADO clique no botão com interrogação ao lado.";

QString DoUtf8(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

std::string ParaUtf8(const QString& text)
{
    return text.toStdString();
}

QFont fonte(const char* familia, int pixels, bool negrito = false)
{
    QFont f(DoUtf8(familia));
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

template <typename W>
W* criar(QWidget* pai, const char* nome, QRect posicao)
{
    auto* w = new W(pai);
    w->setObjectName(DoUtf8(nome));
    w->setGeometry(posicao);
    return w;
}

QGroupBox* grupo(QWidget* pai, const char* nome, const char* titulo, QRect posicao)
{
    auto* g = criar<QGroupBox>(pai, nome, posicao);
    g->setTitle(DoUtf8(titulo));
    g->setFont(fonte("Arial", 13, true));
    g->setAccessibleName(DoUtf8(titulo));
    return g;
}

// A question mark on a blue disc, for the button that opens the municipality search.
QIcon iconeInterrogacao()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 90, 180));
    p.setPen(Qt::NoPen);
    p.drawEllipse(0, 0, 16, 16);
    p.setPen(Qt::white);
    p.setFont(fonte("Arial", 13, true));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    return QIcon(pixmap);
}

} // namespace

TFrmPrincipal::TFrmPrincipal(std::string pastaConfiguracao, QWidget* parent, std::string pastaDados)
    : QWidget(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , m_pastaConfiguracao(pastaConfiguracao.empty() ? PastaDoExecutavel() : std::move(pastaConfiguracao))
    , m_pastaDados(pastaDados.empty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()
                                      : std::move(pastaDados))
    , m_continuacao(m_pastaDados, m_dados.Connquintavo, *this, m_esperaPelaPerdida)
{
    aoEncerrar = [] { QCoreApplication::quit(); };
    setObjectName(QStringLiteral("FrmPrincipal"));
    setWindowTitle(QStringLiteral("Velmora"));
    setFixedSize(974, 469);
    setFont(fonte("Tahoma", 11));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    criarControles();
    m_dados.Connquintavo.setBusyHook([](bool ocupado) {
        // A run talks to the server from its own thread; the window shows its own cursor for it.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        if (ocupado)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    EnterRule::install(this); // the key preview: Enter moves to the next control
}

TFrmPrincipal::~TFrmPrincipal() = default;

void TFrmPrincipal::criarControles()
{
    GroupBox2 = grupo(this, "GroupBox2", "Perfil da Nota", {8, 8, 449, 73});
    RBVenda = criar<QRadioButton>(GroupBox2, "RBVenda", {21, 33, 181, 17});
    RBVenda->setText(DoUtf8("Nota Fiscal de Venda"));
    RBVenda->setFont(fonte("Arial", 16));
    RBTransferencia = criar<QRadioButton>(GroupBox2, "RBTransferencia", {208, 33, 257, 17});
    RBTransferencia->setText(DoUtf8("Nota Fiscal de Transferência"));
    RBTransferencia->setFont(fonte("Arial", 16));

    GroupBox3 = grupo(this, "GroupBox3", "Outros", {463, 8, 506, 73});
    IB_Label1 = criar<QLabel>(GroupBox3, "IB_Label1", {24, 21, 160, 15}); // wider than drawn: our fonts run wider
    IB_Label1->setText(DoUtf8("Tipo de Nota Fiscal"));
    IB_Label1->setFont(fonte("Arial", 12, true));
    IB_LookupCombo1 = criar<QComboBox>(GroupBox3, "IB_LookupCombo1", {16, 35, 317, 23});
    IB_LookupCombo1->setFont(fonte("Arial", 12));
    IB_LookupCombo1->view()->setMinimumWidth(300);
    IB_Label1->setBuddy(IB_LookupCombo1);
    ChkDestacarICMS = criar<QCheckBox>(GroupBox3, "ChkDestacarICMS", {351, 38, 130, 17});
    ChkDestacarICMS->setText(DoUtf8("Destacar ICMS"));
    ChkDestacarICMS->setFont(fonte("Arial", 16));
    ChkDestacarICMS->setChecked(true);

    GroupBox1 = grupo(this, "GroupBox1", "Dados do Destinatário", {8, 87, 961, 154});
    auto rotulo = [&](const char* texto, int x, int y, int w, QWidget* controle) {
        auto* l = new QLabel(DoUtf8(texto), GroupBox1);
        l->setGeometry(x, y, w, 15);
        l->setFont(fonte("Arial", 12, true));
        l->setBuddy(controle);
        return l;
    };
    auto edit = [&](const char* nome, const char* texto, QRect r, int maximo) {
        auto* e = criar<QLineEdit>(GroupBox1, nome, r);
        if (maximo > 0)
            e->setMaxLength(maximo);
        RestrictToLatin1(e);
        rotulo(texto, r.x(), r.y() - 16, r.width(), e);
        return e;
    };
    auto mascarado = [&](const char* nome, const char* texto, QRect r, const char* mascara) {
        auto* e = new MaskedEdit(DoUtf8(mascara), GroupBox1);
        e->setObjectName(DoUtf8(nome));
        e->setGeometry(r);
        rotulo(texto, r.x(), r.y() - 16, r.width(), e);
        return e;
    };
    EdtDestinatario = edit("EdtDestinatario", "Nome/Razão Social", {10, 36, 372, 23}, 60);
    EdtEndereco = edit("EdtEndereco", "Endereço", {390, 36, 340, 23}, 70);
    EdtNumero = edit("EdtNumero", "Número", {738, 36, 80, 23}, 0);
    EdtComplemento = edit("EdtComplemento", "Complemento", {826, 36, 125, 23}, 25);
    EdtBairro = edit("EdtBairro", "Bairro", {10, 79, 220, 23}, 25);
    EdtCodIBGE = edit("EdtCodIBGE", "Cód.IBGE", {238, 79, 80, 23}, 0);
    RestrictToLatin1(EdtCodIBGE, Latin1Validator::LetterCase::Upper);
    BitBtn7 = criar<QPushButton>(GroupBox1, "BitBtn7", {320, 79, 23, 23});
    BitBtn7->setIcon(iconeInterrogacao());
    BitBtn7->setFocusPolicy(Qt::NoFocus);
    BitBtn7->setAccessibleName(DoUtf8("Pesquisar município"));
    BitBtn7->setToolTip(DoUtf8("Pesquisar município (F3)"));
    EdtCidade = edit("EdtCidade", "Cidade", {351, 79, 260, 23}, 30);
    EdtEstado = edit("EdtEstado", "Estado", {619, 79, 50, 23}, 2);
    RestrictToLatin1(EdtEstado, Latin1Validator::LetterCase::Upper);
    for (QLineEdit* e : {EdtCodIBGE, EdtCidade, EdtEstado}) {
        e->setReadOnly(true);
        e->setToolTip(DoUtf8(kDicaSomenteLeitura));
    }
    EdtCEP = mascarado("EdtCEP", "CEP", {677, 79, 90, 23}, "00000\\-999;1;_");
    // The CNPJ box takes capital letters in its first twelve positions: the alphanumeric CNPJ.
    EdtCPFCNPJ = mascarado("EdtCPFCNPJ", "CNPJ/CPF", {775, 79, 176, 23}, "AA\\.AAA\\.AAA\\/AAAA\\-99;1;_");
    EdtIE = edit("EdtIE", "Insc.Estadual", {10, 122, 220, 23}, 0);
    EdtTelefone = mascarado("EdtTelefone", "Telefone", {238, 122, 130, 23}, "!\\(99\\)0000-0000;1;_");
    EdtEmail = edit("EdtEmail", "Email", {376, 122, 575, 23}, 45);
    RestrictToLatin1(EdtEmail, Latin1Validator::LetterCase::Lower);

    GroupBox4 = grupo(this, "GroupBox4", "Informações Adicionais", {8, 247, 961, 130});
    Memo1 = criar<QPlainTextEdit>(GroupBox4, "Memo1", {8, 18, 942, 104});
    Memo1->setFont(fonte("Arial", 13));
    Memo1->setAccessibleName(DoUtf8("Informações Adicionais"));
    Memo1->setTabChangesFocus(true); // Tab moves on, as in every other box: a tab has no place in a note
    RestrictToLatin1(Memo1);
    // INFORMACOESADICIONAIS as our schema declares it; the store's own size replaces it once connected.
    LimitSentLength(Memo1, kTamanhoInformacoesAdicionais);

    Gauge1 = criar<Gauge>(this, "Gauge1", {8, 382, 961, 28});

    BTNLancar = criar<QPushButton>(this, "BTNLancar", {756, 416, 209, 49});
    BTNLancar->setText(DoUtf8("Lançar Items na Nota"));
    BTNLancar->setFont(fonte("Tahoma", 16));

    // The buttons around a run stay out of the Tab chain, so that Enter never moves onto them from the memo; each
    // has its Alt key instead.
    auto botao = [&](const char* nome, const char* texto, QRect r, const char* dica) {
        auto* b = criar<QPushButton>(this, nome, r);
        b->setText(DoUtf8(texto));
        b->setFont(fonte("Tahoma", 13));
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(DoUtf8(dica));
        b->setEnabled(false);
        return b;
    };
    BTNParar = botao(
        "BTNParar", "&Parar", {652, 416, 98, 49}, "Para a geração antes do próximo item: nada mais é cadastrado.");
    BTNContinuar = botao("BTNContinuar", "&Continuar", {514, 416, 132, 49},
        "Gera notas só para os produtos que a geração interrompida deixou sem nota.");
    BTNVisualizar = botao("BTNVisualizar", "&Visualizar", {396, 416, 112, 49},
        "Mostra as notas que a geração faria e avisa dos produtos com problemas, sem gravar nada.");
    BTNVisualizar->setEnabled(true);
    BTNSalvarLista = botao("BTNSalvarLista", "&Salvar lista", {278, 416, 112, 49},
        "Salva a lista dos produtos que ficaram sem nota (planilha CSV).");
    BTNDescartar = botao("BTNDescartar", "&Descartar", {180, 416, 92, 49},
        "Esquece a geração interrompida: “Continuar” deixa de existir para ela.");
    BTNDescartar->setVisible(false);
    BTNHistorico = botao("BTNHistorico", "&Histórico", {8, 416, 92, 49},
        "Mostra as gerações de notas concluídas neste banco de dados, e as salva como planilha.");
    BTNHistorico->setEnabled(true);
    LblSituacao = criar<QLabel>(this, "LblSituacao", {106, 416, 166, 49});
    LblSituacao->setFont(fonte("Tahoma", 12));
    LblSituacao->setWordWrap(true);
    LblSituacao->setAccessibleName(DoUtf8("Situação da geração"));

    // Tab order: the run button, then the recipient, the profile, the note type and the memo.
    QWidget* ordem[] = {BTNLancar, EdtDestinatario, EdtEndereco, EdtNumero, EdtComplemento, EdtBairro, EdtCodIBGE,
        EdtCidade, EdtEstado, EdtCEP, EdtCPFCNPJ, EdtIE, EdtTelefone, EdtEmail, RBVenda, RBTransferencia,
        ChkDestacarICMS, IB_LookupCombo1, Memo1};
    for (std::size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    NameControlsAfterLabels(this);

    connect(BTNLancar, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { BTNLancarClick(); }); });
    connect(BTNParar, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { BTNPararClick(); }); });
    connect(BTNContinuar, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { BTNContinuarClick(); }); });
    connect(BTNDescartar, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { BTNDescartarClick(); }); });
    connect(BTNHistorico, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { BTNHistoricoClick(); }); });
    connect(
        BTNSalvarLista, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { BTNSalvarListaClick(); }); });
    connect(BTNVisualizar, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { BTNVisualizarClick(); }); });
    escolherArquivoLista = [this] {
        return EscolherArquivoParaSalvar(
            this, DoUtf8("Salvar lista dos produtos sem nota"), DoUtf8("produtos-sem-nota"));
    };
    connect(BitBtn7, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { BitBtn7Click(); }); });
    // The button has no place in the Tab order; its key reaches it from any box, never while the group is locked.
    auto* teclaDaPesquisa = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(teclaDaPesquisa, &QShortcut::activated, this, [this] {
        if (BitBtn7->isEnabled())
            BitBtn7->click();
    });
    SelectOnArrowKeys({RBVenda, RBTransferencia});
    connect(IB_LookupCombo1, &QComboBox::currentIndexChanged, this,
        [this](int indice) { ExecutarTratador([&] { IB_LookupCombo1Change(indice); }); });
}

void TFrmPrincipal::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_mostrada)
        return;
    m_mostrada = true;
    if (QScreen* tela = screen()) {
        QRect quadro = frameGeometry();
        quadro.moveCenter(tela->availableGeometry().center());
        move(quadro.topLeft());
    }
    // An unreachable server keeps the connection waiting up to 15 s: the operator sees the window first.
    // The first choice the operator makes has the focus, whatever the Tab order puts first (the run button); also
    // after the start-up, which may have put a run's profile back.
    auto focarPerfil = [this] { (RBTransferencia->isChecked() ? RBTransferencia : RBVenda)->setFocus(); };
    focarPerfil();
    RunAfterFirstPaint(this, [this, focarPerfil] {
        ExecutarTratador([this] { FormShow(); });
        m_iniciada = true;
        focarPerfil();
    });
}

void TFrmPrincipal::FormShow()
{
    m_dados.Connquintavo.close();
    Credenciais credenciais = LerCredenciais(m_pastaConfiguracao);
    CarregarParametrosConexao(m_dados.Connquintavo, m_pastaConfiguracao, credenciais.usuario, credenciais.senha);
    conectar();
}

bool TFrmPrincipal::conectar()
{
    // A port or a path in Servidor can only fail, and the server's text would send the operator to the network:
    // the file is named instead, without trying.
    db::Connection& conexao = m_dados.Connquintavo;
    // Which file gave the settings, and what of it; never the password.
    auto configuracao = [&] { return DescreverConfiguracao(m_pastaConfiguracao, conexao.param("User_Name")); };
    std::string falha;
    if (const std::string problema = ProblemaNoServidor(conexao.param("Server")); !problema.empty()) {
        falha = MensagemFalhaDeConexao(configuracao(), problema);
    } else {
        try {
            db::Connection::Busy ocupado(conexao); // the busy cursor while the server answers
            conexao.open();
        } catch (const db::ClientLibraryMissing& erro) {
            falha = erro.what(); // nothing reached a server: the library's own message, alone
        } catch (const db::DbError& erro) {
            falha = MensagemFalhaDeConexao(configuracao(), erro.codes(), erro.what());
        } catch (const std::exception& erro) {
            falha = MensagemFalhaDeConexao(configuracao(), {}, erro.what());
        }
    }
    // The client library has set its signals up by now, whether it attached or not; before any box is shown.
    if (m_depoisDoInicio)
        std::exchange(m_depoisDoInicio, {})();
    if (!falha.empty()) {
        ShowMessage(QString::fromStdString(falha));
        return false;
    }
    m_dados.abrir();
    {
        QSignalBlocker bloqueio(IB_LookupCombo1);
        IB_LookupCombo1->clear();
        for (const auto& tipo : m_dados.tiposDeNota())
            IB_LookupCombo1->addItem(QString::fromStdString(tipo.descricao), tipo.codigo);
    }
    // The simplified regime never highlights ICMS.
    ChkDestacarICMS->setVisible(!RegimeSimples(m_dados.regime()));
    IB_LookupCombo1->setCurrentIndex(-1);
    // The memo holds what the procedure's parameter holds, as this store declares it, never more to be cut.
    if (const unsigned tamanho = m_dados.tamanhoInformacoesAdicionais(); tamanho > 0)
        LimitSentLength(Memo1, static_cast<int>(tamanho));
    retomarGeracao();
    return true;
}

int TFrmPrincipal::IB_LookupCombo1KeyValue() const
{
    int indice = IB_LookupCombo1->currentIndex();
    return indice < 0 ? 0 : IB_LookupCombo1->itemData(indice).toInt();
}

void TFrmPrincipal::IB_LookupCombo1Change(int indice)
{
    // The chosen description makes its row the current row of the note types.
    if (indice >= 0)
        m_dados.selecionarTipoNota(static_cast<std::size_t>(indice));
}

Perfil TFrmPrincipal::perfil() const
{
    return RBVenda->isChecked() ? Perfil::Venda : Perfil::Transferencia;
}

DadosNota TFrmPrincipal::LerDadosNota()
{
    DadosNota dados;
    dados.destinatario = ParaUtf8(EdtDestinatario->text());
    dados.endereco = ParaUtf8(EdtEndereco->text());
    dados.numero = ParaUtf8(EdtNumero->text());
    dados.complemento = ParaUtf8(EdtComplemento->text());
    dados.bairro = ParaUtf8(EdtBairro->text());
    dados.cidade = ParaUtf8(EdtCidade->text());
    dados.codigoIbge = ParaUtf8(EdtCodIBGE->text());
    dados.estado = ParaUtf8(EdtEstado->text());
    dados.cep = ParaUtf8(EdtCEP->maskedText());
    dados.cpfCnpj = ParaUtf8(EdtCPFCNPJ->maskedText());
    dados.inscricaoEstadual = ParaUtf8(EdtIE->text());
    dados.telefone = ParaUtf8(EdtTelefone->maskedText());
    dados.email = ParaUtf8(EdtEmail->text());
    dados.informacoesAdicionais = InformacoesDoMemo(ParaUtf8(Memo1->toPlainText()));
    dados.perfil = perfil();
    m_dados.completar(dados);
    dados.descricaoTipoNota = ParaUtf8(IB_LookupCombo1->currentText());
    dados.hoje = Hoje();
    return dados;
}

void TFrmPrincipal::mostrarFalha(const FalhaDestinatario& falha)
{
    ShowMessage(QString::fromStdString(falha.mensagem));
    QWidget* foco = nullptr;
    switch (falha.foco) {
    case FocoDestinatario::Manter:
        break;
    case FocoDestinatario::Destinatario:
        foco = EdtDestinatario;
        break;
    case FocoDestinatario::Endereco:
        foco = EdtEndereco;
        break;
    case FocoDestinatario::Numero:
        foco = EdtNumero;
        break;
    case FocoDestinatario::Bairro:
        foco = EdtBairro;
        break;
    case FocoDestinatario::CodigoIbge:
        foco = EdtCodIBGE;
        break;
    }
    if (foco)
        foco->setFocus();
}

void TFrmPrincipal::permitirEntrada(bool permitir)
{
    // During a run every note must carry the same data, and the button must not start a run inside the run.
    for (QWidget* w : std::initializer_list<QWidget*> {BTNLancar, GroupBox1, GroupBox2, GroupBox3, GroupBox4})
        w->setEnabled(permitir);
    BTNParar->setEnabled(!permitir);
    BTNVisualizar->setEnabled(permitir);
    if (permitir)
        Gauge1->setProgress(0); // the outcome has been read: the bar is empty for the next run
    atualizarContinuacao();
}

std::optional<EntradasGeracao> TFrmPrincipal::verificarEntradas()
{
    EntradasGeracao entradas;
    entradas.nota = LerDadosNota();
    entradas.destacarIcms = ChkDestacarICMS->isChecked();
    const EscolhasDaNota escolhas {
        RBVenda->isChecked() || RBTransferencia->isChecked(), IB_LookupCombo1KeyValue(), m_dados.temTiposDeNota()};
    if (const auto falha = VerificarNota(escolhas, CamposDoDestinatario(entradas.nota))) {
        mostrarFalha(*falha);
        return std::nullopt;
    }
    return entradas;
}

void TFrmPrincipal::BTNLancarClick()
{
    if (m_emExecucao)
        return;
    auto entradas = verificarEntradas();
    if (!entradas)
        return;
    // A start-up that could not connect tries again first: the run's record and history come with the connection.
    if (!m_dados.Connquintavo.connected() && !conectar())
        return;
    // The button keeps its meaning, notes for every product with stock; where that would repeat notes (a run
    // unfinished, or completed lately), the operator says so first.
    if (!m_continuacao.podeLancar()) {
        atualizarContinuacao();
        return;
    }
    executarGeracao(*entradas);
}

void TFrmPrincipal::BTNVisualizarClick()
{
    if (m_emExecucao)
        return;
    auto entradas = verificarEntradas();
    if (!entradas)
        return;
    // The dialog is modal: nothing else of the window uses the connection while the preview works through it.
    int resultado = QDialog::Rejected;
    {
        TFrmPrevia previa(m_dados, *entradas, ParaUtf8(IB_LookupCombo1->currentText()), this);
        resultado = previa.exec();
    }
    // The operator decided on the preview: the run button's own way, its checks and questions, on the same inputs.
    if (resultado == TFrmPrevia::kLancar)
        BTNLancarClick();
}

void TFrmPrincipal::BTNContinuarClick()
{
    if (m_emExecucao)
        return;
    EntradasGeracao agora;
    agora.nota = LerDadosNota();
    agora.destacarIcms = ChkDestacarICMS->isChecked();
    auto continuacao = m_continuacao.continuar(agora, [this] { return m_dados.regimeAgora(); });
    atualizarContinuacao();
    if (continuacao)
        executarGeracao(*continuacao);
}

void TFrmPrincipal::BTNDescartarClick()
{
    if (m_emExecucao)
        return;
    m_continuacao.descartar();
    atualizarContinuacao();
}

void TFrmPrincipal::BTNHistoricoClick()
{
    TFrmHistorico historico(m_continuacao.historico(), m_dados.Connquintavo, this);
    historico.exec();
}

void TFrmPrincipal::BTNPararClick()
{
    if (!m_geracao)
        return;
    m_geracao->parar();
    m_parando = true;
    BTNParar->setEnabled(false);
    mostrarSituacao(m_dados.Connquintavo.waitingFor());
}

void TFrmPrincipal::mostrarSituacao(std::chrono::milliseconds esperandoServidor)
{
    // A short wait is the server's normal pace; after a few seconds the operator is told what the run waits for.
    QStringList partes;
    if (esperandoServidor >= std::chrono::seconds(3))
        partes << DoUtf8("Aguardando resposta do servidor há ")
                + QString::number(std::chrono::duration_cast<std::chrono::seconds>(esperandoServidor).count())
                + DoUtf8(" s…");
    if (m_parando)
        partes << DoUtf8("Parando: a nota que está sendo cadastrada termina, e nenhuma outra começa.");
    LblSituacao->setText(partes.join(QLatin1Char(' ')));
}

struct TFrmPrincipal::EntradaBloqueada
{
    TFrmPrincipal& janela;
    QWidget* focoDepois = QApplication::focusWidget();

    explicit EntradaBloqueada(TFrmPrincipal& j)
        : janela(j)
    {
        janela.m_emExecucao = true;
        janela.m_parando = false;
        janela.permitirEntrada(false);
        QApplication::setOverrideCursor(Qt::BusyCursor); // working, and still answering
    }
    ~EntradaBloqueada()
    {
        QApplication::restoreOverrideCursor();
        janela.m_emExecucao = false;
        janela.m_geracao = nullptr;
        janela.m_parando = false;
        janela.permitirEntrada(true);
        if (focoDepois && focoDepois->isEnabled())
            focoDepois->setFocus();
        // A session that ends during the work ends the program once the work has.
        if (janela.m_encerrando)
            QMetaObject::invokeMethod(
                &janela, [&j = janela] { j.aoEncerrar(); }, Qt::QueuedConnection);
    }
    EntradaBloqueada(const EntradaBloqueada&) = delete;
    EntradaBloqueada& operator=(const EntradaBloqueada&) = delete;
};

void TFrmPrincipal::executarGeracao(const EntradasGeracao& entradas)
{
    // Input is locked for the whole run and given back on every way out, an error included.
    EntradaBloqueada bloqueio(*this);
    LblSituacao->clear();

    AcompanhamentoGeracao acompanhamento;
    acompanhamento.produtosLidos = [this](std::size_t total) {
        Gauge1->setProgress(0);
        if (total > 0)
            Gauge1->setMaxValue(static_cast<int>(total));
    };
    acompanhamento.produtoLancado = [this](std::size_t feitos) { Gauge1->setProgress(static_cast<int>(feitos)); };
    acompanhamento.mensagem = [](const std::string& texto) { ShowMessage(QString::fromStdString(texto)); };
    acompanhamento.esperandoServidor = [this](std::chrono::milliseconds esperando) { mostrarSituacao(esperando); };

    Geracao geracao(m_dados);
    geracao.setRegistro(m_continuacao.registroDaGeracao());
    geracao.setEstacao(QSysInfo::machineHostName().toStdString());
    geracao.setEsperaPelaConexaoPerdida(m_esperaPelaPerdida);
    m_geracao = &geracao;
    ResultadoGeracao resultado
        = RodarEmSegundoPlano(geracao, entradas, m_dados.Connquintavo, acompanhamento, m_limiteDeEspera, this);
    m_geracao = nullptr;
    // The gauge shows where the run really ended, not where its last repaint left it.
    Gauge1->setProgress(static_cast<int>(resultado.lancados));
    Gauge1->repaint();
    m_parando = false;
    LblSituacao->clear();
    m_continuacao.concluir(entradas, resultado);
    atualizarContinuacao();
    bloqueio.focoDepois = EdtDestinatario; // never the run button: one Enter there would run it all again
}

void TFrmPrincipal::atualizarContinuacao()
{
    const Continuacao::Estado e = m_continuacao.estado();
    BTNContinuar->setEnabled(!m_emExecucao && e.continuar);
    BTNContinuar->setText(e.restantes > 0
            ? DoUtf8("&Continuar (") + QString::fromStdString(Contagem(e.restantes)) + DoUtf8(")")
            : DoUtf8("&Continuar"));
    BTNContinuar->setAccessibleName(e.restantes > 0 ? DoUtf8("Continuar: gerar notas para os ")
                + QString::fromStdString(Contagem(e.restantes)) + DoUtf8(" produtos que ficaram sem nota")
                                                    : DoUtf8("Continuar"));
    BTNSalvarLista->setEnabled(!m_emExecucao && e.salvarLista);
    // Only while there is a record to give up, and never during a run: its place then goes to the run's situation;
    // so does the history's.
    const bool descartar = !m_emExecucao && e.descartar;
    BTNDescartar->setEnabled(descartar);
    BTNDescartar->setVisible(descartar);
    BTNHistorico->setVisible(!m_emExecucao);
    const int inicio = m_emExecucao ? 8 : 106;
    LblSituacao->setGeometry(inicio, 416, 272 - inicio - (descartar ? 98 : 0), 49);
}

std::vector<ProdutoSemNota> TFrmPrincipal::produtosSemNota() const
{
    return m_continuacao.produtosSemNota();
}

std::vector<NotaIncerta> TFrmPrincipal::notasIncertas() const
{
    return m_continuacao.notasIncertas();
}

void TFrmPrincipal::mostrar(const std::string& texto)
{
    if (!m_encerrando)
        ShowMessage(QString::fromStdString(texto));
}

Answer TFrmPrincipal::perguntar(const std::string& texto, Answer padrao, bool comCancelar)
{
    // Ending (the session closes): nobody is there to answer, and the default is the safe answer.
    if (m_encerrando)
        return padrao;
    return Ask(QString::fromStdString(texto), padrao, comCancelar);
}

void TFrmPrincipal::trabalhar(const std::function<void()>& trabalho)
{
    emSegundoPlano(trabalho);
}

void TFrmPrincipal::emSegundoPlano(const std::function<void()>& trabalho)
{
    EntradaBloqueada bloqueio(*this);
    AcompanhamentoGeracao acompanhamento;
    acompanhamento.esperandoServidor = [this](std::chrono::milliseconds esperando) { mostrarSituacao(esperando); };
    RodarEmSegundoPlano(
        [&](ObservadorGeracao&) { trabalho(); }, m_dados.Connquintavo, acompanhamento, m_limiteDeEspera, this);
    LblSituacao->clear();
}

void TFrmPrincipal::restaurarEntradas(const EntradasGeracao& e)
{
    auto texto = [](const std::string& t) { return QString::fromStdString(t); };
    EdtDestinatario->setText(texto(e.nota.destinatario));
    EdtEndereco->setText(texto(e.nota.endereco));
    EdtNumero->setText(texto(e.nota.numero));
    EdtComplemento->setText(texto(e.nota.complemento));
    EdtBairro->setText(texto(e.nota.bairro));
    EdtCodIBGE->setText(texto(e.nota.codigoIbge));
    EdtCidade->setText(texto(e.nota.cidade));
    EdtEstado->setText(texto(e.nota.estado));
    EdtCEP->setMaskedText(texto(e.nota.cep));
    EdtCPFCNPJ->setMaskedText(texto(e.nota.cpfCnpj));
    EdtIE->setText(texto(e.nota.inscricaoEstadual));
    EdtTelefone->setMaskedText(texto(e.nota.telefone));
    EdtEmail->setText(texto(e.nota.email));
    Memo1->setPlainText(texto(MemoDasInformacoes(e.nota.informacoesAdicionais)));
    (e.nota.perfil == Perfil::Venda ? RBVenda : RBTransferencia)->setChecked(true);
    IB_LookupCombo1->setCurrentIndex(IB_LookupCombo1->findData(static_cast<int>(e.nota.codigoTipoNota.asInteger())));
    ChkDestacarICMS->setChecked(e.destacarIcms);
}

void TFrmPrincipal::retomarGeracao()
{
    if (auto entradas = m_continuacao.retomar())
        restaurarEntradas(*entradas);
    atualizarContinuacao();
}

bool TFrmPrincipal::SalvarListaSemNota(const QString& caminho)
{
    // The products belong to the interrupted run: its recipient heads the file.
    const DadosNota& nota = registro() ? registro()->entradas().nota : DadosNota {};
    const CabecalhoPlanilha cabecalho
        = CabecalhoDoArquivo("Produtos sem nota", nota.destinatario, nota.cpfCnpj, m_dados.Connquintavo);
    return SalvarArquivoDoOperador(caminho, CsvProdutosSemNota(cabecalho, produtosSemNota(), notasIncertas()));
}

void TFrmPrincipal::BTNSalvarListaClick()
{
    if (!registro())
        return;
    QString caminho = escolherArquivoLista ? escolherArquivoLista() : QString();
    if (!caminho.isEmpty())
        SalvarListaSemNota(caminho);
}

void TFrmPrincipal::BitBtn7Click()
{
    // A start-up that could not connect tries again, with the settings it loaded then: the server may be back.
    // If it fails again, its message is shown and the search opens with an empty list.
    if (!m_dados.Connquintavo.connected())
        ExecutarTratador([this] { conectar(); });
    AbrirPesquisaIBGE(*this, this, EdtCEP);
}

std::string TFrmPrincipal::enterParaPesquisar()
{
    return m_dados.enterParaPesquisar();
}

void TFrmPrincipal::ConfiguraPesquisa(db::Query& Dataset)
{
    ::ConfiguraPesquisa(Dataset, enterParaPesquisar());
}

void TFrmPrincipal::SearchRegister(db::Query& FDQuery, std::string_view NomeParametro, std::string_view ValorParametro)
{
    ::SearchRegister(FDQuery, NomeParametro, ValorParametro);
}

void TFrmPrincipal::OrdenarGrid(const ColunaGrid& Column)
{
    ::OrdenarGrid(Column);
}

void TFrmPrincipal::Encerrar()
{
    m_encerrando = true;
    if (m_emExecucao) {
        // The registration under way finishes and is recorded; the program ends with the run.
        BTNPararClick();
        return;
    }
    close();
    aoEncerrar();
}

void TFrmPrincipal::closeEvent(QCloseEvent* event)
{
    if (m_emExecucao) {
        event->ignore(); // a run ends before the window closes
        ShowMessage(DoUtf8("Uma geração de notas está em andamento: pressione “Parar” e aguarde o fim dela para "
                           "fechar a janela."));
        return;
    }
    QWidget::closeEvent(event);
}
