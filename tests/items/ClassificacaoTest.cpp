#include "items/Classificacao.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Per tax class: the code under a normal regime (both profiles), under "SN" for a sale, under "SN" for a
// transfer.
struct Linha
{
    std::string_view tributacao;
    std::string_view normal, simplesVenda, simplesTransferencia;
};
constexpr Linha kLinhas[] = {
    {"Base de Cálculo Integral", "00", "102", "400"},
    {"Base de Cálculo Reduzida", "00", "102", "400"},
    {"Isenta", "40", "300", "400"},
    {"Não Tributada", "41", "400", "400"},
    {"Substituição Tributária", "60", "500", "400"},
    {"", "60", "500", "400"},
    {"Outra Qualquer", "60", "500", "400"},
    // Accents and case count: these are not the recognised texts.
    {"Base de Calculo Integral", "60", "500", "400"},
    {"isenta", "60", "500", "400"},
    {"Nao Tributada", "60", "500", "400"},
};

TEST(Classificacao, CstPorRegimePerfilETributacao)
{
    for (const auto& l : kLinhas) {
        SCOPED_TRACE(std::string(l.tributacao));
        for (std::string_view normal : {"LP", "", "sn", "Sn", "SN "}) {
            SCOPED_TRACE("regime '" + std::string(normal) + "'");
            EXPECT_EQ(ClassificarCst(normal, Perfil::Venda, l.tributacao), l.normal);
            EXPECT_EQ(ClassificarCst(normal, Perfil::Transferencia, l.tributacao), l.normal);
        }
        EXPECT_EQ(ClassificarCst("SN", Perfil::Venda, l.tributacao), l.simplesVenda);
        EXPECT_EQ(ClassificarCst("SN", Perfil::Transferencia, l.tributacao), l.simplesTransferencia);
    }
}

} // namespace
