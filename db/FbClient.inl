#pragma once
#include "AppError.h"

namespace fbc {

template <typename F>
auto Call(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        throw ErrorOf(e);
    }
}

}  // namespace fbc
