// The main window: reads the operator's boxes, asks the units that own the rules, and shows what they answer.
#include "app/PrincipalUNT.h"

#include "app/Andamento.h"
#include "app/Aplicacao.h"
#include "app/ArquivosDoOperador.h"
#include "app/CaixaTelefone.h"
#include "app/Configuracao.h"
#include "app/FHistorico.h"
#include "app/FPrevia.h"
#include "app/FSobre.h"
#include "app/FalhaDeConexao.h"
#include "app/Gauge.h"
#include "app/GeracaoEmSegundoPlano.h"
#include "app/PerguntaDaGeracao.h"
#include "app/Tela.h"
#include "app/Versoes.h"
#include "generation/CadastrarNota.h"
#include "generation/Destinatario.h"
#include "generation/Planilhas.h"
#include "generation/Relogio.h"
#include "generation/Textos.h"
#include "items/Constantes.h"
#include "platform/db/ClientLibrary.h"
#include "platform/db/ClientVersion.h"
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
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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
#include <QUrl>
#include <QVBoxLayout>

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

// The drawn sizes are pixels at 96 dots per inch: in points they grow with the desktop's font setting (a font DPI of
// 144 makes them half as large again), as the text of every other program does.
QFont fonte(const char* familia, int pixels, bool negrito = false)
{
    QFont f(DoUtf8(familia));
    f.setPointSizeF(pixels * 72.0 / 96.0);
    f.setBold(negrito);
    return f;
}

template <typename W>
W* criar(QWidget* pai, const char* nome)
{
    auto* w = new W(pai);
    w->setObjectName(DoUtf8(nome));
    return w;
}

QGroupBox* grupo(QWidget* pai, const char* nome, const char* titulo)
{
    auto* g = criar<QGroupBox>(pai, nome);
    g->setTitle(DoUtf8(titulo));
    g->setFont(fonte("Arial", 13, true));
    g->setAccessibleName(DoUtf8(titulo));
    return g;
}

// A question mark on a blue disc, for the button that opens the municipality search.
QIcon iconeInterrogacao()
{
    QPixmap pixmap(16, 16);
    // A new pixmap holds undefined pixels; without this fill the corners outside the disc would
    // show whatever was in memory.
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
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_pastaConfiguracao(pastaConfiguracao.empty() ? PastaDoExecutavel() : std::move(pastaConfiguracao))
    , m_pastaDados(pastaDados.empty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()
                                      : std::move(pastaDados))
    , m_continuacao(m_pastaDados, m_dados.Connquintavo, *this, m_esperaPelaPerdida)
    , m_diario(m_pastaDados)
{
    DefinirDiarioDoPrograma(&m_diario);
    abrirDocumento = [](const QString& caminho) { QDesktopServices::openUrl(QUrl::fromLocalFile(caminho)); };
    aoEncerrar = [] { QCoreApplication::quit(); };
    setObjectName(QStringLiteral("FrmPrincipal"));
    setWindowTitle(QStringLiteral("Velmora"));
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

TFrmPrincipal::~TFrmPrincipal()
{
    if (DiarioDoPrograma() == &m_diario)
        DefinirDiarioDoPrograma(nullptr);
}

void TFrmPrincipal::criarControles()
{
    // Layouts, not positions: the drawn sizes are the window at 100% on a screen with room for it; a smaller screen,
    // a higher scale or a larger desktop font gets the same window, fitted.

    // A failed connection leaves its word in the window, and the way to try again without restarting.
    PainelSemConexao = criar<QFrame>(this, "PainelSemConexao");
    PainelSemConexao->setFrameShape(QFrame::StyledPanel);
    PainelSemConexao->setAutoFillBackground(true);
    QPalette aviso = PainelSemConexao->palette();
    aviso.setColor(QPalette::Window, QColor(255, 236, 179));
    aviso.setColor(QPalette::WindowText, Qt::black);
    PainelSemConexao->setPalette(aviso);
    LblSemConexao = criar<QLabel>(PainelSemConexao, "LblSemConexao");
    LblSemConexao->setFont(fonte("Tahoma", 12));
    LblSemConexao->setWordWrap(true);
    LblSemConexao->setTextFormat(Qt::PlainText);
    BTNTentarDeNovo = criar<QPushButton>(PainelSemConexao, "BTNTentarDeNovo");
    BTNTentarDeNovo->setText(DoUtf8("&Tentar de novo"));
    BTNTentarDeNovo->setFont(fonte("Tahoma", 13));
    BTNTentarDeNovo->setToolTip(DoUtf8("Lê o Tarvisk.ini de novo e tenta de novo a conexão com o banco de dados."));
    auto* semConexao = new QHBoxLayout(PainelSemConexao);
    semConexao->setContentsMargins(8, 4, 8, 4);
    semConexao->addWidget(LblSemConexao, 1);
    semConexao->addWidget(BTNTentarDeNovo);
    PainelSemConexao->setVisible(false);

    GroupBox2 = grupo(this, "GroupBox2", "Perfil da Nota");
    RBVenda = criar<QRadioButton>(GroupBox2, "RBVenda");
    RBVenda->setText(DoUtf8("Nota Fiscal de Venda"));
    RBVenda->setFont(fonte("Arial", 16));
    RBTransferencia = criar<QRadioButton>(GroupBox2, "RBTransferencia");
    RBTransferencia->setText(DoUtf8("Nota Fiscal de Transferência"));
    RBTransferencia->setFont(fonte("Arial", 16));
    auto* perfil = new QHBoxLayout(GroupBox2);
    perfil->setContentsMargins(21, 8, 8, 8);
    perfil->setSpacing(27);
    perfil->addWidget(RBVenda);
    perfil->addWidget(RBTransferencia);
    perfil->addStretch(1);

    GroupBox3 = grupo(this, "GroupBox3", "Outros");
    IB_Label1 = criar<QLabel>(GroupBox3, "IB_Label1");
    IB_Label1->setText(DoUtf8("Tipo de Nota Fiscal"));
    IB_Label1->setFont(fonte("Arial", 12, true));
    IB_LookupCombo1 = criar<QComboBox>(GroupBox3, "IB_LookupCombo1");
    IB_LookupCombo1->setFont(fonte("Arial", 12));
    IB_LookupCombo1->view()->setMinimumWidth(300);
    // A long description must not widen the window past a small screen: the list shows it whole.
    IB_LookupCombo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    IB_LookupCombo1->setMinimumContentsLength(12);
    IB_Label1->setBuddy(IB_LookupCombo1);
    ChkDestacarICMS = criar<QCheckBox>(GroupBox3, "ChkDestacarICMS");
    ChkDestacarICMS->setText(DoUtf8("Destacar ICMS"));
    ChkDestacarICMS->setFont(fonte("Arial", 16));
    ChkDestacarICMS->setChecked(true);
    auto* outros = new QGridLayout(GroupBox3);
    outros->setContentsMargins(16, 4, 16, 8);
    outros->setHorizontalSpacing(18);
    outros->setVerticalSpacing(0);
    outros->addWidget(IB_Label1, 0, 0);
    outros->addWidget(IB_LookupCombo1, 1, 0);
    outros->addWidget(ChkDestacarICMS, 1, 1);
    outros->setColumnStretch(0, 317);
    outros->setColumnStretch(1, 130);

    GroupBox1 = grupo(this, "GroupBox1", "Dados do Destinatário");
    auto* destinatario = new QVBoxLayout(GroupBox1);
    destinatario->setContentsMargins(10, 4, 10, 8);
    destinatario->setSpacing(4);
    QHBoxLayout* linha = nullptr;
    auto novaLinha = [&] {
        linha = new QHBoxLayout;
        linha->setSpacing(8);
        destinatario->addLayout(linha);
    };
    // Each box under its label, as wide as drawn where there is room, all of them giving way alike where there is
    // not.
    auto campo = [&](const char* texto, QWidget* controle, int largura, QWidget* aoLado = nullptr,
                     const char* tecla = nullptr) {
        auto* l = new QLabel(DoUtf8(texto), GroupBox1);
        l->setFont(fonte("Arial", 12, true));
        l->setBuddy(controle);
        auto* coluna = new QVBoxLayout;
        coluna->setSpacing(1);
        if (tecla) {
            auto* t = new QLabel(DoUtf8(tecla), GroupBox1);
            t->setObjectName(DoUtf8("LblTecla") + controle->objectName());
            t->setFont(fonte("Arial", 11));
            auto* rotulos = new QHBoxLayout;
            rotulos->setSpacing(4);
            rotulos->addWidget(l);
            rotulos->addWidget(t);
            rotulos->addStretch(1);
            coluna->addLayout(rotulos);
        } else {
            coluna->addWidget(l);
        }
        controle->setMinimumWidth(std::min(largura, 40));
        if (aoLado) {
            auto* juntos = new QHBoxLayout;
            juntos->setSpacing(2);
            juntos->addWidget(controle, 1);
            juntos->addWidget(aoLado);
            coluna->addLayout(juntos);
        } else {
            coluna->addWidget(controle);
        }
        linha->addLayout(coluna, largura);
    };
    auto edit = [&](const char* nome, int maximo) {
        auto* e = criar<QLineEdit>(GroupBox1, nome);
        if (maximo > 0)
            e->setMaxLength(maximo);
        RestrictToLatin1(e);
        return e;
    };
    auto mascarado = [&](const char* nome, const char* mascara) {
        auto* e = new MaskedEdit(DoUtf8(mascara), GroupBox1);
        e->setObjectName(DoUtf8(nome));
        return e;
    };
    EdtDestinatario = edit("EdtDestinatario", 60);
    EdtEndereco = edit("EdtEndereco", 70);
    EdtNumero = edit("EdtNumero", 0);
    EdtComplemento = edit("EdtComplemento", 25);
    EdtBairro = edit("EdtBairro", 25);
    EdtCodIBGE = edit("EdtCodIBGE", 0);
    RestrictToLatin1(EdtCodIBGE, Latin1Validator::LetterCase::Upper);
    BitBtn7 = criar<QPushButton>(GroupBox1, "BitBtn7");
    BitBtn7->setIcon(iconeInterrogacao());
    BitBtn7->setFocusPolicy(Qt::NoFocus);
    BitBtn7->setAccessibleName(DoUtf8("Pesquisar município"));
    BitBtn7->setToolTip(DoUtf8("Pesquisar município (F3)"));
    BitBtn7->setFixedWidth(23);
    EdtCidade = edit("EdtCidade", 30);
    EdtEstado = edit("EdtEstado", 2);
    RestrictToLatin1(EdtEstado, Latin1Validator::LetterCase::Upper);
    for (QLineEdit* e : {EdtCodIBGE, EdtCidade, EdtEstado}) {
        e->setReadOnly(true);
        e->setToolTip(DoUtf8(kDicaSomenteLeitura));
    }
    EdtCEP = mascarado("EdtCEP", "00000\\-999;1;_");
    // The CNPJ box takes capital letters in its first twelve positions: the alphanumeric CNPJ.
    EdtCPFCNPJ = mascarado("EdtCPFCNPJ", "AA\\.AAA\\.AAA\\/AAAA\\-99;1;_");
    EdtIE = edit("EdtIE", 0);
    EdtTelefone = mascarado("EdtTelefone", CaixaTelefone::kFixo);
    m_telefone = new CaixaTelefone(EdtTelefone);
    EdtEmail = edit("EdtEmail", 45);
    RestrictToLatin1(EdtEmail, Latin1Validator::LetterCase::Lower);
    novaLinha();
    campo("Nome/Razão Social", EdtDestinatario, 372);
    campo("Endereço", EdtEndereco, 340);
    campo("Número", EdtNumero, 80);
    campo("Complemento", EdtComplemento, 125);
    novaLinha();
    campo("Bairro", EdtBairro, 220);
    // The search's key, written where the operator looks for the box it fills.
    campo("Cód.IBGE", EdtCodIBGE, 105, BitBtn7, "F3");
    campo("Cidade", EdtCidade, 260);
    campo("Estado", EdtEstado, 50);
    campo("CEP", EdtCEP, 90);
    campo("CNPJ/CPF", EdtCPFCNPJ, 176);
    novaLinha();
    campo("Insc.Estadual", EdtIE, 220);
    campo("Telefone", EdtTelefone, 130);
    campo("Email", EdtEmail, 575);

    GroupBox4 = grupo(this, "GroupBox4", "Informações Adicionais");
    Memo1 = criar<QPlainTextEdit>(GroupBox4, "Memo1");
    Memo1->setFont(fonte("Arial", 13));
    Memo1->setAccessibleName(DoUtf8("Informações Adicionais"));
    Memo1->setTabChangesFocus(true); // Tab moves on, as in every other box: a tab has no place in a note
    Memo1->setMinimumHeight(40);
    RestrictToLatin1(Memo1);
    // INFORMACOESADICIONAIS as our schema declares it; the store's own size replaces it once connected.
    LimitSentLength(Memo1, kTamanhoInformacoesAdicionais);
    auto* informacoes = new QVBoxLayout(GroupBox4);
    informacoes->setContentsMargins(8, 2, 8, 8);
    informacoes->addWidget(Memo1);

    Gauge1 = criar<Gauge>(this, "Gauge1");
    Gauge1->setFixedHeight(28);

    LblSituacao = criar<QLabel>(this, "LblSituacao");
    LblSituacao->setFont(fonte("Tahoma", 12));
    LblSituacao->setWordWrap(true);
    LblSituacao->setTextFormat(Qt::PlainText);
    LblSituacao->setAccessibleName(DoUtf8("Situação da geração"));

    BTNLancar = criar<QPushButton>(this, "BTNLancar");
    BTNLancar->setText(DoUtf8("&Lançar Items na Nota"));
    BTNLancar->setFont(fonte("Tahoma", 16));

    // The buttons around a run stay out of the Tab chain, so that Enter never moves onto them from the memo; each
    // has its Alt key instead.
    auto botao = [&](const char* nome, const char* texto, const char* dica) {
        auto* b = criar<QPushButton>(this, nome);
        b->setText(DoUtf8(texto));
        b->setFont(fonte("Tahoma", 13));
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(DoUtf8(dica));
        b->setEnabled(false);
        return b;
    };
    BTNParar = botao("BTNParar", "&Parar", "Para a geração antes do próximo item: nada mais é cadastrado.");
    BTNContinuar = botao(
        "BTNContinuar", "&Continuar", "Gera notas só para os produtos que a geração interrompida deixou sem nota.");
    BTNVisualizar = botao("BTNVisualizar", "&Visualizar",
        "Mostra as notas que a geração faria e avisa dos produtos com problemas, sem gravar nada.");
    BTNVisualizar->setEnabled(true);
    BTNSalvarLista
        = botao("BTNSalvarLista", "&Salvar lista", "Salva a lista dos produtos que ficaram sem nota (planilha CSV).");
    BTNDescartar
        = botao("BTNDescartar", "&Descartar", "Esquece a geração interrompida: “Continuar” deixa de existir para ela.");
    BTNDescartar->setVisible(false);
    BTNHistorico = botao("BTNHistorico", "&Histórico",
        "Mostra as gerações de notas concluídas neste banco de dados, e as salva como planilha.");
    BTNHistorico->setEnabled(true);
    BTNSobre = botao(
        "BTNSobre", "S&obre", "A versão do programa, do Firebird e onde fica o registro (log), para o suporte.");
    BTNSobre->setEnabled(true);
    BTNManual = botao("BTNManual", "&Manual", "Abre o manual do operador (F1).");
    BTNManual->setEnabled(true);

    // The run's situation and the buttons that only show something share a line; the buttons that act on the
    // run have the last line to themselves, the run button at its end.
    auto* situacao = new QHBoxLayout;
    situacao->setSpacing(6);
    situacao->addWidget(LblSituacao, 1);
    for (QPushButton* b : {BTNHistorico, BTNSobre, BTNManual})
        situacao->addWidget(b);
    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(6);
    botoes->addStretch(1);
    for (QPushButton* b : {BTNDescartar, BTNSalvarLista, BTNVisualizar, BTNContinuar, BTNParar, BTNLancar}) {
        b->setMinimumHeight(36);
        botoes->addWidget(b);
    }

    auto* topo = new QHBoxLayout;
    topo->setSpacing(6);
    topo->addWidget(GroupBox2, 449);
    topo->addWidget(GroupBox3, 506);
    auto* janela = new QVBoxLayout(this);
    janela->setContentsMargins(8, 8, 8, 4);
    janela->setSpacing(6);
    janela->addWidget(PainelSemConexao);
    janela->addLayout(topo);
    janela->addWidget(GroupBox1);
    janela->addWidget(GroupBox4, 1);
    janela->addWidget(Gauge1);
    janela->addLayout(situacao);
    janela->addLayout(botoes);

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
    connect(BTNSobre, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { BTNSobreClick(); }); });
    connect(BTNManual, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { BTNManualClick(); }); });
    connect(
        BTNTentarDeNovo, &QPushButton::clicked, this, [this] { ExecutarTratador([this] { BTNTentarDeNovoClick(); }); });
    auto* teclaDoManual = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(teclaDoManual, &QShortcut::activated, this, [this] { ExecutarTratador([this] { BTNManualClick(); }); });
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
    // The drawn size at 100%, larger with the desktop's font setting; never more than the screen has.
    CaberNaTela(this, QSize(974, 469) * (logicalDpiY() / 96.0));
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
    carregarEConectar("Início");
}

bool TFrmPrincipal::carregarEConectar(const char* rotulo)
{
    m_dados.Connquintavo.close();
    Credenciais credenciais = LerCredenciais(m_pastaConfiguracao);
    CarregarParametrosConexao(m_dados.Connquintavo, m_pastaConfiguracao, credenciais.usuario, credenciais.senha);
    // What support asks first; the password stays out.
    db::Connection& conexao = m_dados.Connquintavo;
    m_diario.escrever(std::string(rotulo) + ": Velmora " + VersaoDoPrograma() + "; configuração " + m_pastaConfiguracao
        + "Tarvisk.ini; usuário " + conexao.param("User_Name") + "; servidor " + conexao.param("Server") + "; banco "
        + conexao.param("Database"));
    const bool conectou = conectar();
    if (conectou)
        m_diario.escrever("Conectado.");
    return conectou;
}

void TFrmPrincipal::BTNTentarDeNovoClick()
{
    if (m_emExecucao)
        return;
    limparDesfecho();
    if (carregarEConectar("Nova tentativa de conexão"))
        (RBTransferencia->isChecked() ? RBTransferencia : RBVenda)->setFocus();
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
        // The banner says it in a line and keeps saying it; the box has the whole text, for support.
        const QString inteira = QString::fromStdString(falha);
        const QStringList linhas = inteira.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString banner = DoUtf8("Sem conexão com o banco de dados: nenhuma nota pode ser gerada.");
        if (linhas.size() > 1 && linhas.front().startsWith(DoUtf8("Falha na conexão: ")))
            banner += QLatin1Char(' ') + linhas[1];
        LblSemConexao->setText(banner);
        LblSemConexao->setToolTip(inteira);
        PainelSemConexao->setVisible(true);
        ShowMessage(inteira);
        return false;
    }
    PainelSemConexao->setVisible(false);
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
    // A mobile's nine digits where this store's registration holds them.
    m_telefone->setCapacidade(m_dados.tamanhoTelefone());
    retomarGeracao();
    return true;
}

// Gives 0 when nothing is selected. That cannot be mistaken for a real type, because the query
// that feeds the list returns codes above 0 only.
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

// With neither button checked this answers Transferencia, so the choice has to be tested before
// the answer is used; verificarEntradas does that first.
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
    case FocoDestinatario::Cep:
        foco = EdtCEP;
        break;
    case FocoDestinatario::CpfCnpj:
        foco = EdtCPFCNPJ;
        break;
    case FocoDestinatario::InscricaoEstadual:
        foco = EdtIE;
        break;
    case FocoDestinatario::Perfil:
        // the control the message names, never the run button one Enter away
        foco = RBVenda;
        break;
    case FocoDestinatario::TipoNota:
        foco = IB_LookupCombo1;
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
    lancar(std::nullopt);
}

void TFrmPrincipal::lancar(std::optional<Previa> calculada)
{
    if (m_emExecucao)
        return;
    limparDesfecho();
    auto entradas = verificarEntradas();
    if (!entradas)
        return;
    // A start-up that could not connect tries again first: the run's record and history come with the connection.
    if (!m_dados.Connquintavo.connected() && !conectar())
        return;
    // The button keeps its meaning, notes for every product with stock; where that would repeat notes (a run
    // unfinished, or completed lately), the operator says so first.
    if (!m_continuacao.podeLancar() || m_encerrando) {
        atualizarContinuacao();
        return;
    }
    if (!confirmarGeracao(*entradas, calculada ? &*calculada : nullptr))
        return;
    calculada.reset(); // the run holds no copy of what it was asked about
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
    limparDesfecho();
    int resultado = QDialog::Rejected;
    std::optional<Previa> calculada;
    {
        TFrmPrevia previa(m_dados, *entradas, ParaUtf8(IB_LookupCombo1->currentText()), this);
        resultado = previa.exec();
        if (previa.previa() && previa.previa()->concluida)
            calculada = previa.tomarPrevia();
    }
    // The operator decided on the preview: the run button's own way, its checks and questions, on the same inputs;
    // the notes it worked out are the ones the last question speaks of.
    if (resultado == TFrmPrevia::kLancar)
        lancar(std::move(calculada));
}

void TFrmPrincipal::BTNContinuarClick()
{
    if (m_emExecucao)
        return;
    limparDesfecho();
    EntradasGeracao agora;
    agora.nota = LerDadosNota();
    agora.destacarIcms = ChkDestacarICMS->isChecked();
    auto continuacao = m_continuacao.continuar(agora, [this] { return m_dados.regimeAgora(); });
    atualizarContinuacao();
    // The session ended while it asked: nothing goes on. Otherwise the same last question as the run button's,
    // about what the continuation will register.
    if (continuacao && !m_encerrando && confirmarGeracao(*continuacao, nullptr))
        executarGeracao(*continuacao);
}

void TFrmPrincipal::BTNDescartarClick()
{
    if (m_emExecucao)
        return;
    limparDesfecho();
    m_continuacao.descartar();
    atualizarContinuacao();
}

void TFrmPrincipal::BTNHistoricoClick()
{
    TFrmHistorico historico(m_continuacao.historico(), m_dados.Connquintavo, this,
        ProblemaDoHistorico(m_dados.Connquintavo.connected(), m_continuacao.arquivoDoHistorico()));
    historico.exec();
}

void TFrmPrincipal::BTNPararClick()
{
    if (!m_pararTrabalho)
        return;
    m_pararTrabalho();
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
        partes << QString::fromStdString(m_textoParando);
    if (!m_andamento.empty())
        partes << QString::fromStdString(m_andamento);
    escreverSituacao(partes.join(QLatin1Char(' ')));
}

void TFrmPrincipal::iniciarAndamento(std::size_t total)
{
    m_totalDoAndamento = total;
    m_desdeOInicio.start();
    m_ultimoAndamento.invalidate();
    avancarAndamento(0);
}

void TFrmPrincipal::avancarAndamento(std::size_t feitos)
{
    // Once per product is more than anyone reads: the text changes with each note, and a few times a second.
    const std::size_t nota = (feitos + kItensPorNota - 1) / kItensPorNota;
    const std::size_t antes = m_ultimoAndamento.isValid() ? m_notaDoAndamento : nota + 1;
    if (nota == antes && m_ultimoAndamento.elapsed() < 250)
        return;
    m_notaDoAndamento = nota;
    m_ultimoAndamento.start();
    m_andamento = TextoDoAndamento(
        feitos, m_totalDoAndamento, std::chrono::milliseconds(m_desdeOInicio.isValid() ? m_desdeOInicio.elapsed() : 0));
    mostrarSituacao(m_dados.Connquintavo.waitingFor());
}

void TFrmPrincipal::mostrarDesfecho(const std::string& texto)
{
    escreverSituacao(QString::fromStdString(texto));
}

void TFrmPrincipal::limparDesfecho()
{
    escreverSituacao({});
}

void TFrmPrincipal::escreverSituacao(const QString& texto)
{
    if (texto == LblSituacao->text())
        return;
    LblSituacao->setText(texto);
    if (aoMudarSituacao)
        aoMudarSituacao(texto);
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
        janela.m_pararTrabalho = {};
        janela.m_parando = false;
        janela.m_andamento.clear();
        janela.m_avisoDeFechamento.reset(); // the work it spoke of is over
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

std::optional<Previa> TFrmPrincipal::preverGeracao(const EntradasGeracao& entradas)
{
    EntradaBloqueada bloqueio(*this);
    Visualizacao visualizacao(m_dados);
    visualizacao.setSoRecusados(true); // the question counts the products the SEFAZ refuses, no more
    m_pararTrabalho = [&visualizacao] { visualizacao.parar(); };
    m_textoParando = "Parando: nada foi cadastrado, e nada será.";
    m_andamento = "Calculando as notas…";
    m_ultimoAndamento.invalidate();
    mostrarSituacao({});
    AcompanhamentoGeracao acompanhamento;
    acompanhamento.produtosLidos = [this](std::size_t total) { m_totalDoAndamento = total; };
    acompanhamento.produtoLancado = [this](std::size_t feitos) {
        if (m_ultimoAndamento.isValid() && m_ultimoAndamento.elapsed() < 250)
            return;
        m_ultimoAndamento.start();
        m_andamento = "Calculando as notas: " + Contagem(feitos) + " de " + Contagem(m_totalDoAndamento) + " produtos…";
        mostrarSituacao(m_dados.Connquintavo.waitingFor());
    };
    acompanhamento.esperandoServidor = [this](std::chrono::milliseconds esperando) { mostrarSituacao(esperando); };
    Previa previa;
    RodarEmSegundoPlano([&](ObservadorGeracao& o) { previa = visualizacao.visualizar(entradas, o); },
        m_dados.Connquintavo, acompanhamento, m_limiteDeEspera, this);
    m_pararTrabalho = {};
    m_andamento.clear();
    escreverSituacao({});
    if (!previa.concluida) {
        mostrarDesfecho("A geração parou antes de começar: nenhuma nota foi cadastrada.");
        return std::nullopt;
    }
    return previa;
}

bool TFrmPrincipal::confirmarGeracao(const EntradasGeracao& entradas, const Previa* calculada)
{
    std::optional<Previa> previa;
    if (!calculada) {
        previa = preverGeracao(entradas);
        if (!previa)
            return false;
        calculada = &*previa;
    }
    // Nothing to register: the run says so itself, and writes nothing.
    if (calculada->notas.empty())
        return true;
    return perguntar(PerguntaAntesDeGerar(*calculada, entradas.nota), Answer::No, false) == Answer::Yes;
}

void TFrmPrincipal::executarGeracao(const EntradasGeracao& entradas)
{
    // Input is locked for the whole run and given back on every way out, an error included.
    EntradaBloqueada bloqueio(*this);
    escreverSituacao({});

    AcompanhamentoGeracao acompanhamento;
    acompanhamento.produtosLidos = [this](std::size_t total) {
        Gauge1->setProgress(0);
        if (total > 0)
            Gauge1->setMaxValue(static_cast<int>(total));
        iniciarAndamento(total);
    };
    acompanhamento.produtoLancado = [this](std::size_t feitos) {
        Gauge1->setProgress(static_cast<int>(feitos));
        avancarAndamento(feitos);
    };
    acompanhamento.mensagem = [](const std::string& texto) { ShowMessage(QString::fromStdString(texto)); };
    acompanhamento.esperandoServidor = [this](std::chrono::milliseconds esperando) { mostrarSituacao(esperando); };

    m_diario.escrever(EntradasNoDiario(entradas));
    Geracao geracao(m_dados);
    geracao.setRegistro(m_continuacao.registroDaGeracao());
    geracao.setEstacao(QSysInfo::machineHostName().toStdString());
    geracao.setEsperaPelaConexaoPerdida(m_esperaPelaPerdida);
    m_pararTrabalho = [&geracao] { geracao.parar(); };
    m_textoParando = "Parando: a nota que está sendo cadastrada termina, e nenhuma outra começa.";
    ResultadoGeracao resultado
        = RodarEmSegundoPlano(geracao, entradas, m_dados.Connquintavo, acompanhamento, m_limiteDeEspera, this);
    // The run is over: nothing of it can be stopped any more, and no word about it stays up behind its outcome.
    m_pararTrabalho = {};
    BTNParar->setEnabled(false);
    m_avisoDeFechamento.reset();
    for (const std::string& linha : ResultadoNoDiario(resultado))
        m_diario.escrever(linha);
    // The gauge shows where the run really ended, not where its last repaint left it.
    Gauge1->setProgress(static_cast<int>(resultado.lancados));
    Gauge1->repaint();
    m_parando = false;
    m_andamento.clear();
    escreverSituacao({});
    // The outcome's box, and the same text kept in the window once the box is closed.
    m_desfecho.clear();
    m_guardarDesfecho = true;
    try {
        m_continuacao.concluir(entradas, resultado);
    } catch (...) {
        m_guardarDesfecho = false;
        throw;
    }
    m_guardarDesfecho = false;
    mostrarDesfecho(m_desfecho);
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
    if (m_guardarDesfecho)
        m_desfecho = texto;
    if (!m_encerrando)
        ShowMessage(QString::fromStdString(texto));
}

Answer TFrmPrincipal::perguntar(const std::string& texto, Answer padrao, bool comCancelar)
{
    // Ending (the session closes): nobody is there to answer, and the default is the safe answer; the rules that
    // asked do nothing more either (encerrando()).
    if (m_encerrando)
        return padrao;
    m_perguntando = true;
    const Answer resposta = Ask(QString::fromStdString(texto), padrao, comCancelar);
    m_perguntando = false;
    return m_encerrando ? padrao : resposta;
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
    escreverSituacao({});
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
    m_telefone->definir(texto(e.nota.telefone));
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
    // Without a chooser function, or with an empty path from it, nothing is written and no message
    // appears.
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

void TFrmPrincipal::BTNSobreClick()
{
    InformacoesDoPrograma i;
    i.versao = QString::fromStdString(VersaoDoPrograma());
    i.toolkit = QString::fromLatin1(qVersion());
    try {
        i.cliente = QString::fromStdString(db::clientLibraryVersion());
    } catch (const std::exception& erro) {
        i.cliente = DoUtf8("não carregado (") + QString::fromUtf8(erro.what()) + DoUtf8(")");
    }
    if (!m_dados.Connquintavo.connected()) {
        i.servidor = DoUtf8("sem conexão");
    } else {
        try {
            i.servidor = QString::fromStdString(VersaoDoServidor(m_dados.Connquintavo));
        } catch (const std::exception& erro) {
            i.servidor = DoUtf8("não respondeu (") + QString::fromUtf8(erro.what()) + DoUtf8(")");
        }
    }
    i.registro = QString::fromStdString(m_diario.arquivo());
    TFrmSobre sobre(i, this);
    sobre.exec();
}

void TFrmPrincipal::BTNManualClick()
{
#ifdef VELMORA_PASTA_DAS_FONTES
    const QString fontes = QString::fromUtf8(VELMORA_PASTA_DAS_FONTES);
#else
    const QString fontes;
#endif
    const QString manual = CaminhoDoManual(QCoreApplication::applicationDirPath(), fontes);
    if (manual.isEmpty()) {
        ShowMessage(DoUtf8("O manual do operador (manual-do-operador.html) não está na pasta do programa: ")
            + QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + DoUtf8("."));
        return;
    }
    abrirDocumento(manual);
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
    if (m_perguntando) {
        // A question open: its box closes, the handler that asked unwinds doing nothing, and then the program ends.
        if (QWidget* caixa = QApplication::activeModalWidget())
            caixa->close();
        QMetaObject::invokeMethod(
            this,
            [this] {
                close();
                aoEncerrar();
            },
            Qt::QueuedConnection);
        return;
    }
    close();
    aoEncerrar();
}

void TFrmPrincipal::closeEvent(QCloseEvent* event)
{
    if (m_emExecucao) {
        event->ignore(); // a run ends before the window closes
        // Up while the run lasts, and no longer: its outcome comes next.
        if (!m_avisoDeFechamento)
            m_avisoDeFechamento
                = std::make_unique<Notice>(DoUtf8("Uma geração de notas está em andamento: pressione “Parar” e aguarde "
                                                  "o fim dela para fechar a janela."));
        return;
    }
    QWidget::closeEvent(event);
}
