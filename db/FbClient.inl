#pragma once
#include "AppError.h"

namespace fbc {

template <typename F>
auto Call(const FbClientLibrary& client, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        throw ErrorOf(client, e);
    }
}

}  // namespace fbc
