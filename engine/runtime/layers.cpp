#include "engine/runtime/layers.h"

#include "engine/io/content.h"

namespace eng {

bool load_layer_matrix(const std::string& path, std::array<uint32_t, 32>& matrix,
                       std::string& error) {
    matrix.fill(0xffffffffu);
    std::string text;
    if (!read_text_file(path, text, error))
        return false;
    const Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = path + ": not a JSON object";
        return false;
    }
    if (!doc.contains("ignore"))
        return true;
    if (!doc["ignore"].is_array()) {
        error = path + ": \"ignore\" must be an array of [layer, layer] pairs";
        return false;
    }
    for (const Json& pair : doc["ignore"]) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() ||
            !pair[1].is_number_integer()) {
            error = path + ": each \"ignore\" entry must be [layer, layer]";
            return false;
        }
        const long long a = pair[0].get<long long>(), b = pair[1].get<long long>();
        if (a < 0 || a > 31 || b < 0 || b > 31) {
            error = path + ": layers are 0 to 31";
            return false;
        }
        matrix[a] &= ~(1u << b);
        matrix[b] &= ~(1u << a);
    }
    return true;
}

}  // namespace eng
