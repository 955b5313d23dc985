#pragma once

#include "Http.Router.h"

namespace vorn::Controllers::Fichas::Receitas {

// GET /fichas/receitas/:empresa.
void Registry(platform::TRouter& ARouter);

}  // namespace vorn::Controllers::Fichas::Receitas
