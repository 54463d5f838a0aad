#pragma once

// The two readings of a table file's rows (common/plain_rows.h) as owned texts, so that
// the fuzz harness and the tests can compare them.
#include "common/plain_rows.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// A row's values by column; nullopt where the row has none.
using TRow_Texts = std::vector<std::optional<std::string>>;

// Collects the rows a reader hands over, each as TRow_Texts over names.
class TRow_Collector {
public:
    explicit TRow_Collector(std::span<const char* const> names) : Count(names.size()) {}

    TPlain_Row_Handler Handler()
    {
        return [this](const char* const* values) {
            TRow_Texts row;
            for (std::size_t i = 0; i < Count; ++i)
                row.push_back(values[i] ? std::optional<std::string>(values[i]) : std::nullopt);
            Rows.push_back(std::move(row));
        };
    }

    std::vector<TRow_Texts> Rows;

private:
    std::size_t Count;
};
