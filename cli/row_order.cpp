/*
 * position_ gives each target its index, held_ keeps finished rows by index, and next_ is the
 * first index not yet let out.
 */
#include "cli/row_order.h"

RowOrder::RowOrder(const std::vector<std::string>& targets) {
    for (const std::string& target : targets)
        position_.emplace(target, position_.size());
}

std::vector<std::string> RowOrder::Add(const std::string& target, const std::string& row) {
    std::vector<std::string> due;
    const auto at = position_.find(target);
    if (at == position_.end())
        return due;
    held_[at->second] = row;
    for (auto held = held_.begin(); held != held_.end() && held->first == next_; ++next_) {
        due.push_back(held->second);
        held = held_.erase(held);
    }
    return due;
}

std::vector<std::string> RowOrder::Rest() {
    std::vector<std::string> rest;
    for (auto& held : held_)
        rest.push_back(std::move(held.second));
    held_.clear();
    return rest;
}
