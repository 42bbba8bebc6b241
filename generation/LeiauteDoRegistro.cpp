// The run's record as lines: what each line says, and how a record's text reads back.
#include "generation/LeiauteDoRegistro.h"

#include "generation/LinhasComSoma.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

// Turns a run's state into tagged, checksummed lines and rebuilds the state from them. Writing
// puts a fixed header first (layout, database, start, inputs, products), then the key and note
// lines; reading takes the header strictly in that order and replays the rest through
// AplicarLinha. The inputs and the products can also be written and read as separate texts, with
// the same field builders and parsers. Writers and readers share field positions, so a change to
// one side needs the same change on the other.
constexpr const char* kVersao = "VELMORA-GERACAO";
// The layout written now. A file of any other is reported, never guessed at.
constexpr const char* kLeiaute = "2";

// Null becomes an empty field and zero becomes "0", so ValorDe can tell them apart when reading
// back.
std::string TextoDe(const db::Value& v)
{
    return v.isNull() ? std::string() : std::to_string(v.asInteger());
}

// Text that is not a number, or is too large, makes std::stoll throw; LerRegistro catches that and
// reports the record as damaged.
db::Value ValorDe(const std::string& s)
{
    return s.empty() ? db::Value() : db::Value::integer(std::stoll(s));
}

// The run's inputs as the DADOS line holds them: every text box, then the profile, the note type and its CFOP, the
// regime, "Destacar ICMS" and the note type's description.
constexpr std::size_t kCamposDosDados = 1 + std::size(kCamposDaNota) + 6;

// The order here must match EntradasDosDados field by field. The text boxes come from
// kCamposDaNota on both sides, but the six fields after them are counted by hand in
// kCamposDosDados, so adding one means changing all three places.
std::vector<std::string> CamposDosDados(const EntradasGeracao& entradas)
{
    std::vector<std::string> dados {"DADOS"};
    for (const CampoDaNota& campo : kCamposDaNota)
        dados.push_back(entradas.nota.*campo.texto);
    dados.push_back(entradas.nota.perfil == Perfil::Venda ? "V" : "T");
    dados.push_back(TextoDe(entradas.nota.codigoTipoNota));
    dados.push_back(TextoDe(entradas.nota.cfopMesmoEstado));
    dados.push_back(entradas.nota.regime);
    dados.push_back(entradas.destacarIcms ? "1" : "0");
    dados.push_back(entradas.nota.descricaoTipoNota);
    return dados;
}

EntradasGeracao EntradasDosDados(const std::vector<std::string>& dados)
{
    EntradasGeracao entradas;
    // Starts at 1 because field 0 is the DADOS tag. Each read advances the position, so the order
    // of these statements is the format itself; a field that is not there throws from at().
    std::size_t c = 1;
    for (const CampoDaNota& campo : kCamposDaNota)
        entradas.nota.*campo.texto = dados.at(c++);
    entradas.nota.perfil = dados.at(c++) == "V" ? Perfil::Venda : Perfil::Transferencia;
    entradas.nota.codigoTipoNota = ValorDe(dados.at(c++));
    entradas.nota.cfopMesmoEstado = ValorDe(dados.at(c++));
    entradas.nota.regime = dados.at(c++);
    entradas.destacarIcms = dados.at(c++) == "1";
    entradas.nota.descricaoTipoNota = dados.at(c++);
    return entradas;
}

std::vector<std::string> CamposDoProdutoDaLista(const ProdutoSemNota& p)
{
    return {"P", p.codigo, p.nome, CampoDeValor(p.estoque), CampoDeValor(p.valorUnitario)};
}

ProdutoSemNota ProdutoDaLista(const std::vector<std::string>& campos)
{
    return {campos.at(1), campos.at(2), ValorDoCampo(campos.at(3)), ValorDoCampo(campos.at(4))};
}

// Every line of a text whole and its checksum right: anything else is damage.
std::vector<std::vector<std::string>> LinhasInteiras(std::string_view texto)
{
    const LinhasLidas lidas = LerLinhas(texto);
    // A torn end is refused here too, while LerRegistro accepts one and says where to cut the
    // file.
    if (lidas.noMeio || lidas.rasgada)
        throw std::runtime_error("linha danificada");
    return lidas.todas;
}

} // namespace

void EscreverRegistro(const IdentidadeBanco& banco, const EstadoDaGeracao& geracao,
    const std::function<void(const std::string& linha)>& escrever)
{
    const EntradasGeracao& entradas = geracao.entradas();
    escrever(LinhaComSoma({kVersao, kLeiaute}));
    escrever(LinhaComSoma({"BANCO", banco.arquivo, banco.criacao}));
    escrever(LinhaComSoma({"INICIO", geracao.quando()}));
    escrever(TextoDasEntradas(entradas));
    // The count goes before the products so that LerRegistro knows how many P lines to demand, and
    // can tell a list that stops early from one that is complete.
    escrever(LinhaComSoma({"PRODUTOS", std::to_string(geracao.produtos().size())}));
    for (const auto& p : geracao.produtos())
        escrever(LinhaComSoma(CamposDoProdutoDaLista(p)));
    if (!entradas.chave.empty())
        escrever(LinhaComSoma(CamposDaGeracaoNoBanco(entradas.chave)));
    if (geracao.linhaPerdida())
        escrever(LinhaComSoma(CamposSemALinha()));
    for (const NotaDoRegistro& n : geracao.notas()) {
        // The NOTA line must come before the note's other lines, because AplicarLinha refuses a
        // change to a note it has not met. A note that is neither registered nor uncertain is left
        // with this line alone, unless the operator flag adds its own.
        escrever(LinhaComSoma(CamposDaNotaEmAndamento(n)));
        if (n.situacao == SituacaoNota::Cadastrada)
            escrever(LinhaComSoma(CamposDaMudanca(MudancaDaNota::Cadastrada, n.numero)));
        if (n.situacao == SituacaoNota::Incerta)
            escrever(LinhaComSoma(CamposDaMudanca(MudancaDaNota::Incerta, n.numero)));
        if (n.soOperador)
            escrever(LinhaComSoma(CamposDaMudanca(MudancaDaNota::SoOperador, n.numero)));
    }
}

std::string TextoDoRegistro(const IdentidadeBanco& banco, const EstadoDaGeracao& geracao)
{
    std::string texto;
    EscreverRegistro(banco, geracao, [&](const std::string& linha) { texto += linha; });
    return texto;
}

std::vector<std::string> CamposDaNotaEmAndamento(const NotaDoRegistro& nota)
{
    // Six fixed fields, then all the products, then all the items. The product count is what lets
    // the reader find where the items begin.
    std::vector<std::string> campos {"NOTA", std::to_string(nota.numero), nota.geracao, std::to_string(nota.anexo),
        CampoDeValor(nota.total), std::to_string(nota.produtos.size())};
    campos.insert(campos.end(), nota.produtos.begin(), nota.produtos.end());
    for (std::int64_t item : nota.itens)
        campos.push_back(std::to_string(item));
    return campos;
}

std::vector<std::string> CamposDaGeracaoNoBanco(const std::string& chave)
{
    return {"CHAVE", chave};
}

std::vector<std::string> CamposSemALinha()
{
    // The dash is only filler: AplicarLinha refuses a line of fewer than two fields.
    return {"SEM-LINHA", "-"};
}

std::vector<std::string> CamposDaMudanca(MudancaDaNota mudanca, int numero)
{
    const char* tipo = "";
    switch (mudanca) {
    case MudancaDaNota::Cadastrada:
        tipo = "CADASTRADA";
        break;
    case MudancaDaNota::NaoCadastrada:
        tipo = "NAO-CADASTRADA";
        break;
    case MudancaDaNota::Incerta:
        tipo = "INCERTA";
        break;
    case MudancaDaNota::SoOperador:
        tipo = "SO-OPERADOR";
        break;
    }
    return {tipo, std::to_string(numero)};
}

void AplicarLinha(EstadoDaGeracao& geracao, const std::vector<std::string>& campos)
{
    if (campos.size() < 2)
        throw std::runtime_error("linha sem nota");
    const std::string& tipo = campos[0];
    if (tipo == "CHAVE") {
        geracao.geracaoNoBanco(campos[1]);
        return;
    }
    if (tipo == "SEM-LINHA") {
        geracao.semALinha();
        return;
    }
    // CHAVE and SEM-LINHA have to be handled before this point, since their second field is not a
    // number and std::stoi would throw.
    const int numero = std::stoi(campos[1]);
    if (tipo != "NOTA"
        && std::none_of(geracao.notas().begin(), geracao.notas().end(),
            [numero](const NotaDoRegistro& n) { return n.numero == numero; }))
        throw std::runtime_error("nota desconhecida");
    if (tipo == "NOTA") {
        NotaDoRegistro n;
        n.numero = numero;
        n.geracao = campos.at(2);
        n.anexo = std::stoll(campos.at(3));
        n.total = ValorDoCampo(campos.at(4));
        const std::size_t produtos = std::stoull(campos.at(5));
        // Counted from the line's size: twice a huge count would come round to any size.
        if ((campos.size() - 6) % 2 != 0 || produtos != (campos.size() - 6) / 2)
            throw std::runtime_error("nota incompleta");
        // Product k and item k belong together, though they are stored apart. With two products
        // the line has 10 fields: (10 - 6) / 2 = 2, the products are fields 6 and 7, and their
        // items are fields 8 and 9.
        for (std::size_t k = 0; k < produtos; ++k) {
            n.produtos.push_back(campos[6 + k]);
            n.itens.push_back(std::stoll(campos[6 + produtos + k]));
        }
        // Handed over only once every field has been read, so a line that throws halfway adds no
        // partial note to the run.
        geracao.notaEmAndamento(std::move(n));
    } else if (tipo == "CADASTRADA") {
        geracao.notaCadastrada(numero);
    } else if (tipo == "INCERTA") {
        geracao.notaIncerta(numero);
    } else if (tipo == "SO-OPERADOR") {
        geracao.soOperador(numero);
    } else if (tipo == "NAO-CADASTRADA") {
        geracao.notaNaoCadastrada(numero);
    } else {
        throw std::runtime_error("linha desconhecida");
    }
}

// Reads the header in its fixed order, then the notes, and settles the state last. The result
// starts as Nenhum, which is what a record of another database file returns; each later outcome
// sets its own state.
LeituraDoRegistro LerRegistro(std::string_view texto, const IdentidadeBanco& banco)
{
    LeituraDoRegistro r;
    const LinhasLidas leitura = LerLinhas(texto);
    // Damage in the middle is shown with whatever can still be read around it.
    const auto& linhas = leitura.noMeio ? leitura.todas : leitura.ate;
    std::size_t i = 0;
    std::string falta;
    // Moves on only when the next line has the expected tag and at least `minimo` fields, so the
    // callers may index up to that size unchecked. Otherwise it stays in place and leaves the
    // missing tag in `falta`.
    auto linha = [&](const char* tipo, std::size_t minimo) -> const std::vector<std::string>* {
        if (i >= linhas.size() || linhas[i].empty() || linhas[i][0] != tipo || linhas[i].size() < minimo) {
            falta = std::string("falta ") + tipo;
            return nullptr;
        }
        return &linhas[i++];
    };
    EntradasGeracao entradas;
    std::string quando;
    std::vector<ProdutoSemNota> produtos;
    // Builds the result from whatever has been read so far. If the header announces five products
    // and the third line is missing, the first two are still in the returned run.
    auto danificado = [&](std::string porque) {
        r.estado = EstadoRegistro::Danificado;
        r.problema = std::move(porque);
        r.geracao = EstadoDaGeracao(entradas, quando, produtos);
        return r;
    };
    const auto* versao = linha(kVersao, 2);
    if (!versao)
        return danificado(linhas.empty() ? "nenhuma linha inteira" : "não é um registro de geração");
    // Checked before anything else is interpreted, since the fields of another layout could mean
    // something different.
    if ((*versao)[1] != kLeiaute)
        return danificado("versão " + (*versao)[1] + " do registro, desconhecida");
    const auto* dono = linha("BANCO", 3);
    if (!dono)
        return danificado(falta);
    // Only the file is compared here. A differing creation date waits until the whole record has
    // been read, because damage is reported ahead of a replaced database.
    if ((*dono)[1] != banco.arquivo)
        return r; // another database's, whose name shares this one's file name
    try {
        const auto* inicio = linha("INICIO", 2);
        // Every text box, then the profile, the note type and its CFOP, the regime, "Destacar ICMS" and the note
        // type's description.
        const auto* dados = inicio ? linha("DADOS", kCamposDosDados) : nullptr;
        // Each step runs only if the one before it succeeded, so `falta` names the first line that
        // is missing.
        const auto* cabecalho = dados ? linha("PRODUTOS", 2) : nullptr;
        if (!cabecalho)
            return danificado(falta);
        quando = (*inicio)[1];
        entradas = EntradasDosDados(*dados);
        const std::size_t total = std::stoull((*cabecalho)[1]);
        for (std::size_t p = 0; p < total; ++p) {
            const auto* produto = linha("P", 5);
            if (!produto)
                return danificado(falta);
            produtos.push_back(ProdutoDaLista(*produto));
        }
    } catch (const std::exception& erro) {
        return danificado(erro.what());
    }
    // The three values are moved away here, so `danificado`, which builds its run from them, must
    // not be called from this point on. The outcomes below fill in the result directly.
    r.geracao = EstadoDaGeracao(std::move(entradas), std::move(quando), std::move(produtos));
    // What can be read of the notes is kept even when the file is damaged: the operator may save the list.
    std::string problemaDasNotas;
    bool completo = true;
    // Each line has its own try, so one that cannot be applied does not stop those after it. The
    // first problem is the one kept for the message.
    for (; i < linhas.size(); ++i) {
        try {
            AplicarLinha(r.geracao, linhas[i]);
        } catch (const std::exception& erro) {
            completo = false;
            if (problemaDasNotas.empty())
                problemaDasNotas = erro.what();
        }
    }
    if (leitura.noMeio || !completo) {
        r.estado = EstadoRegistro::Danificado;
        r.problema = leitura.noMeio ? "uma linha danificada no meio dele" : problemaDasNotas;
        return r;
    }
    // Reached only when every line read was applied, so the run returned with Substituido is
    // complete up to any torn end.
    if ((*dono)[2] != banco.criacao) {
        r.estado = EstadoRegistro::Substituido;
        r.problema = "o banco de dados foi criado de novo desde a geração (em " + banco.criacao + ", antes "
            + (*dono)[2] + "): foi restaurado de uma cópia, e as notas que o registro lista podem faltar nele";
        return r;
    }
    r.estado = EstadoRegistro::Aberto;
    // With no damage in the middle, the lines applied are exactly those before `fimDasValidas`, so
    // cutting there loses nothing that was read.
    if (leitura.rasgada)
        r.cortarEm = leitura.fimDasValidas;
    return r;
}

std::string TextoDasEntradas(const EntradasGeracao& entradas)
{
    return LinhaComSoma(CamposDosDados(entradas));
}

EntradasGeracao LerEntradas(std::string_view texto)
{
    const auto linhas = LinhasInteiras(texto);
    // Exactly one line is allowed, and the size check guarantees each position that
    // EntradasDosDados reads.
    if (linhas.size() != 1 || linhas[0].size() < kCamposDosDados || linhas[0][0] != "DADOS")
        throw std::runtime_error("não são os dados de uma geração");
    return EntradasDosDados(linhas[0]);
}

std::string TextoDosProdutos(const std::vector<ProdutoSemNota>& produtos)
{
    std::string texto = LinhaComSoma({"PRODUTOS", std::to_string(produtos.size())});
    for (const auto& p : produtos)
        texto += LinhaComSoma(CamposDoProdutoDaLista(p));
    return texto;
}

std::vector<ProdutoSemNota> LerProdutos(std::string_view texto)
{
    const auto linhas = LinhasInteiras(texto);
    // The header counts the lines after it: three products make four lines, and 3 must equal 4 -
    // 1. A text cut cleanly between two lines passes every checksum and is caught only here.
    if (linhas.empty() || linhas[0].size() < 2 || linhas[0][0] != "PRODUTOS"
        || std::stoull(linhas[0][1]) != linhas.size() - 1)
        throw std::runtime_error("não são os produtos de uma geração");
    std::vector<ProdutoSemNota> produtos;
    for (std::size_t i = 1; i < linhas.size(); ++i) {
        if (linhas[i].size() < 5 || linhas[i][0] != "P")
            throw std::runtime_error("não é um produto");
        produtos.push_back(ProdutoDaLista(linhas[i]));
    }
    return produtos;
}
