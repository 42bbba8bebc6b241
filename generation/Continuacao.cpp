// The rules around a database's runs: its record offered at start-up, continued or given up, the history, and what the
// operator is told and asked.
#include "generation/Continuacao.h"

#include "generation/DecisaoDaNota.h"
#include "generation/Relogio.h"
#include "generation/Textos.h"
#include "generation/TravaGeracao.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <algorithm>
#include <exception>

namespace {

std::string SobreAIncerta(int numero, std::size_t produtos)
{
    return " A nota " + std::to_string(numero) + " pode ter sido cadastrada: confira no sistema (seus "
        + Contagem(produtos) + " produto(s) ficam fora da continuação).";
}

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

// A note still undecided, as the database last answered for it: waiting for the database, or left to the operator.
std::string SobreAPendente(int numero, std::size_t produtos, DesfechoPerda desfecho)
{
    if (!AguardaOBanco(desfecho))
        return SobreAIncerta(numero, produtos);
    return desfecho == DesfechoPerda::Retida ? SobreARetida(numero, produtos) : SobreASemResposta(numero, produtos);
}

std::string SobreARemovida(int numero)
{
    return " A nota " + std::to_string(numero)
        + " não foi cadastrada: o banco de dados não tem o registro dela, e os itens dela foram apagados por outro "
          "programa ou outra estação; seus produtos voltaram para os que ficaram sem nota.";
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
    return {};
}

// The notes' places as the operator reads them: "3", "3 e 4", "3 a 7".
std::string Numeros(const std::vector<NotaCadastrada>& notas)
{
    if (notas.empty())
        return {};
    const int primeira = notas.front().numero;
    const int ultima = notas.back().numero;
    if (primeira == ultima)
        return std::to_string(primeira);
    return std::to_string(primeira) + (ultima == primeira + 1 ? " e " : " a ") + std::to_string(ultima);
}

// What the run registered: its notes, their products and their total.
std::string Resumo(const ResultadoGeracao& r, const char* quem)
{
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

std::optional<std::string> PrimeiraDiferenca(const EntradasGeracao& antes, const EntradasGeracao& agora)
{
    for (const CampoDaNota& c : kCamposDaNota)
        if (antes.nota.*c.texto != agora.nota.*c.texto)
            return std::string(c.rotulo);
    if (antes.nota.perfil != agora.nota.perfil)
        return std::string("Perfil da Nota");
    if (antes.nota.codigoTipoNota.asInteger() != agora.nota.codigoTipoNota.asInteger())
        return std::string("Tipo de Nota Fiscal");
    if (antes.destacarIcms != agora.destacarIcms)
        return std::string("Destacar ICMS");
    return std::nullopt;
}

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
    return m_historico ? m_historico->ler() : std::vector<GeracaoConcluida> {};
}

std::optional<EntradasGeracao> Continuacao::retomar()
{
    const IdentidadeBanco banco = LerIdentidadeBanco(m_conexao);
    m_registro.emplace(m_pasta, banco);
    m_historico.emplace(m_pasta, banco);
    m_outraJanela = false;
    m_decisao = {};
    m_registro->carregar();
    switch (m_registro->estado()) {
    case EstadoRegistro::Nenhum:
        return std::nullopt;
    case EstadoRegistro::Danificado:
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
        break;
    }
    if (!m_registro->assumir()) {
        m_outraJanela = true;
        m_interlocutor.mostrar(kOutraJanela);
        return std::nullopt;
    }
    // Their attachments are this program's own: a run meeting one of their marks waits for it, as for its own.
    for (const auto& nota : m_registro->pendentes())
        m_conexao.rememberLostAttachment(nota.anexo);
    m_interlocutor.trabalhar([&] { m_decisao = DecidirNotasPendentes(m_conexao, *m_registro, m_espera); });
    if (m_registro->restantes().empty() && m_registro->pendentes().empty()) {
        // It had finished, as its notes show now: nothing to offer.
        registrarConclusao(m_registro->entradas());
        return std::nullopt;
    }
    std::string texto = "Uma geração de notas neste banco de dados não terminou (iniciada em "
        + DataHora(m_registro->quando()) + "): " + Contagem(m_registro->notasCadastradas()) + " nota(s) cadastrada(s); "
        + Contagem(m_registro->restantes().size()) + " produto(s) ficaram sem nota.";
    for (int numero : m_decisao.removidas)
        texto += SobreARemovida(numero);
    for (const auto& i : m_decisao.indecisas)
        texto += SobreAPendente(i.nota.numero, i.nota.produtos.size(), i.desfecho);
    texto += " Os dados dela voltaram à janela: “Continuar” gera notas só para os produtos que ficaram sem nota; "
             "“Descartar” esquece essa geração.";
    m_interlocutor.mostrar(texto);
    return m_registro->entradas();
}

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

bool Continuacao::assumirOuDizer()
{
    if (!m_registro || m_registro->assumir())
        return true;
    m_outraJanela = true;
    m_interlocutor.mostrar(kOutraJanela);
    return false;
}

bool Continuacao::podeLancar()
{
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
        if (m_interlocutor.perguntar(pergunta, Answer::No) != Answer::Yes)
            return false;
        if (!meu) {
            m_interlocutor.mostrar(kOutraJanela);
            return false;
        }
        // The new run takes the record's place; a damaged or replaced one is kept aside, renamed.
        if (r->estado() != EstadoRegistro::Aberto)
            m_registro->encerrar();
    } else if (m_historico) {
        const auto concluidas = m_historico->ler();
        if (!concluidas.empty()) {
            const GeracaoConcluida& g = concluidas.back();
            const QDateTime quando
                = QDateTime::fromString(QString::fromStdString(g.quando), QStringLiteral("yyyy-MM-dd HH:mm"));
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

bool Continuacao::decidirPendentes(std::vector<int>& devolvidas)
{
    for (;;) {
        m_interlocutor.trabalhar([&] { m_decisao = DecidirNotasPendentes(m_conexao, *m_registro, m_espera); });
        const auto retida = std::find_if(m_decisao.indecisas.begin(), m_decisao.indecisas.end(),
            [](const NotaIndecisa& i) { return AguardaOBanco(i.desfecho); });
        if (retida == m_decisao.indecisas.end())
            break;
        const std::string k = std::to_string(retida->nota.numero);
        const std::string pergunta = retida->desfecho == DesfechoPerda::Retida
            ? "O servidor ainda mantém o cadastro da nota " + k
                + " da geração interrompida, que a conexão perdida fazia: até ele soltar essa conexão não se sabe se "
                  "ela será cadastrada, e nada é continuado. Ela se decide sozinha assim que o servidor a soltar "
                  "(quando a rede volta, ou quando o servidor nota que a conexão morreu; o administrador do banco de "
                  "dados pode encerrá-la antes).\n\nOlhar de novo?"
            : "O banco de dados não respondeu sobre a nota " + k
                + " da geração interrompida: nada é continuado sem saber dela.\n\nTentar de novo?";
        if (m_interlocutor.perguntar(pergunta, Answer::No) != Answer::Yes)
            return false;
    }
    for (const NotaIndecisa& i : m_decisao.indecisas) {
        const NotaDoRegistro& nota = i.nota;
        const std::string pergunta = "A nota " + std::to_string(nota.numero) + " da geração interrompida ("
            + Contagem(nota.produtos.size()) + " produto(s), total " + Reais(nota.total)
            + ") pode ter sido cadastrada: a conexão caiu durante o cadastro, e o banco de dados não diz mais se ela "
              "foi. Procure-a no sistema de gestão.\n\nEla está cadastrada?\n\n"
              "Sim: ela conta como cadastrada. Não: seus produtos voltam para “Continuar”. Cancelar: decidir depois.";
        switch (m_interlocutor.perguntar(pergunta, Answer::Cancel, true)) {
        case Answer::Yes:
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

std::optional<EntradasGeracao> Continuacao::continuar(
    const EntradasGeracao& agora, const std::function<std::string()>& regimeAgora)
{
    if (!reler()) {
        m_interlocutor.mostrar(kOutraJanela);
        return std::nullopt;
    }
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
    std::vector<int> devolvidas;
    if (!decidirPendentes(devolvidas))
        return std::nullopt;
    if (m_registro->restantes().empty() && devolvidas.empty()) {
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
    for (int numero : devolvidas)
        for (const auto& nota : m_registro->notas())
            if (nota.numero == numero)
                c.produtos->insert(c.produtos->end(), nota.produtos.begin(), nota.produtos.end());
    c.devolvidas = std::move(devolvidas);
    c.nota.hoje = agora.nota.hoje;
    return c;
}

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
    if (m_interlocutor.perguntar(pergunta, Answer::No) != Answer::Yes)
        return;
    m_registro->encerrar();
    m_registro->largar();
}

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
    g.notas = m_registro->notasCadastradas();
    g.produtos = m_registro->produtosEmNotas();
    g.total = m_registro->totalCadastrado();
    // The history only warns; a run that did its work is not failed for it.
    try {
        if (m_historico && g.notas > 0)
            m_historico->acrescentar(g);
    } catch (const std::exception&) {
    }
    m_registro->encerrar();
    m_registro->largar();
}

void Continuacao::concluir(const EntradasGeracao& entradas, const ResultadoGeracao& r)
{
    const bool continuacao = entradas.produtos.has_value();
    RegistroGeracao* reg = m_registro && m_registro->aberto() ? &*m_registro : nullptr;
    auto desfechoDe = [&](int numero) {
        if (r.perda && r.perda->numero == numero)
            return r.perda->desfecho;
        for (const auto& i : m_decisao.indecisas)
            if (i.nota.numero == numero)
                return i.desfecho;
        return DesfechoPerda::Incerta;
    };
    auto sobreAsPendentes = [&] {
        std::string texto;
        for (const auto& nota : reg->pendentes())
            texto += SobreAPendente(nota.numero, nota.produtos.size(), desfechoDe(nota.numero));
        return texto;
    };
    switch (r.fim) {
    case FimGeracao::OutraEmCurso:
        m_interlocutor.mostrar("Outra geração de notas está em andamento neste banco de dados.");
        return;
    case FimGeracao::ConexaoPerdidaAberta:
        m_interlocutor.mostrar("O servidor ainda mantém aberta a conexão que a geração interrompida perdeu; nada foi "
                               "alterado. Tente de novo em alguns instantes.");
        return;
    case FimGeracao::SemProdutos:
    case FimGeracao::Concluida: {
        // A run over every product that found none leaves an earlier unfinished run's record as it was.
        const bool comRegistro = reg && (continuacao || r.fim == FimGeracao::Concluida);
        const bool incertas = comRegistro && !reg->pendentes().empty();
        std::string texto;
        if (r.fim == FimGeracao::SemProdutos)
            texto = "Nenhum produto com estoque!!!";
        else if (incertas)
            texto = "Continuação concluída:";
        else
            texto = "Notas cadastradas com sucesso!!!";
        texto += incertas && r.notas.empty() ? std::string(" nenhuma nota cadastrada.")
                                             : Resumo(r,
                                                 incertas          ? "cadastrou"
                                                     : continuacao ? "Esta continuação cadastrou"
                                                                   : "Foram cadastradas");
        if (continuacao && comRegistro)
            texto += " Com a geração interrompida, são " + Contagem(reg->notasCadastradas()) + " nota(s) e "
                + Contagem(reg->produtosEmNotas()) + " produto(s) em notas.";
        if (continuacao)
            texto += SobreAContinuacao(r);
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
    if (r.fim == FimGeracao::Erro)
        m_interlocutor.mostrar(r.erro);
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
        default:
            break;
        }
    }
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

Continuacao::Estado Continuacao::estado() const
{
    Estado e;
    e.outraJanela = m_outraJanela;
    const RegistroGeracao* r = registro();
    if (!r || m_outraJanela)
        return e;
    const std::size_t restantes = r->restantes().size();
    const bool pendentes = !r->pendentes().empty();
    e.salvarLista = restantes > 0 || pendentes;
    e.descartar = true;
    // A damaged or replaced run is never continued.
    if (r->aberto()) {
        e.restantes = restantes;
        e.continuar = restantes > 0 || pendentes;
    }
    return e;
}

std::vector<ProdutoSemNota> Continuacao::produtosSemNota() const
{
    const RegistroGeracao* r = registro();
    return r && !m_outraJanela ? r->restantes() : std::vector<ProdutoSemNota> {};
}

std::vector<NotaIncerta> Continuacao::notasIncertas() const
{
    std::vector<NotaIncerta> v;
    if (const RegistroGeracao* r = registro(); r && !m_outraJanela)
        for (const auto& nota : r->pendentes())
            v.push_back({nota.numero, r->produtosDa(nota), nota.total});
    return v;
}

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
    IdentidadeBanco banco {consulta.field(0).asString(), consulta.field(1).asString()};
    consulta.close();
    return banco;
}
