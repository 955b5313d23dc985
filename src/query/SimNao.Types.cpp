/*
 * Converts the flag both ways; FromString compares with ToString's result, so "S" is spelled once.
 */
#include "SimNao.Types.h"

namespace vorn {

std::string TSimNaoHelper::ToString(TSimNao AValue) {
  return AValue == TSimNao::Sim ? "S" : "N";
}

TSimNao TSimNaoHelper::FromString(const std::string& AText) {
  return AText == ToString(TSimNao::Sim) ? TSimNao::Sim : TSimNao::Nao;
}

}  // namespace vorn
