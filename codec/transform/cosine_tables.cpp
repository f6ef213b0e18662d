/*
 * Computes the cosine tables once, inside a function-local static, so the first caller builds them
 * and concurrent callers wait. The pointers in `tables` lead into `storage` of the same object, so
 * the store is handed out by reference and even a copied CosineTables depends on it.
 */
#include "codec/transform/cosine_tables.h"

#include <cmath>
#include <numbers>

namespace {

struct TableStore {
    CosineTables tables{};
    float storage[(1 << kMaxTransformDegree) - 2]{};  // 2 + 4 + ... + 2^11

    TableStore() {
        const double pi = std::numbers::pi;
        tables.c4 = std::cos(pi / 4);
        tables.twoC4 = 2 * std::cos(pi / 4);
        tables.t[0] = nullptr;
        float* next = storage;
        for (int k = 1; k < kMaxTransformDegree; ++k) {
            const int count = 1 << k;
            tables.t[k] = next;
            // The angle is accumulated, not multiplied, so every size sees the same roundings.
            const double step = pi / (4.0 * count);
            // For k = 1 the step is pi / 8, so the two entries are cos(pi / 8) and cos(3 pi / 8).
            double angle = step;
            for (int j = 0; j < count; ++j) {
                next[j] = static_cast<float>(std::cos(angle));
                angle += 2 * step;
            }
            next += count;
        }
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const double forward = std::cos(j * (2 * i + 1) * pi / 8);
                tables.dct4[i * 4 + j] = static_cast<float>(j == 0 ? forward * 0.5 : forward);
                tables.idct4[j * 4 + i] = static_cast<float>(std::cos((2 * i + 1) * j * pi / 8));
            }
        }
    }
};

}  // namespace

const CosineTables& GetCosineTables() {
    static const TableStore store;
    return store.tables;
}

void InitializeCosineTables() {
    GetCosineTables();
}
