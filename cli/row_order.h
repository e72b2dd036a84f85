// Rows that finish in any order, let out in the order their targets were
// given: each as soon as every earlier one is out, so a long run still
// shows its progress.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class RowOrder {
  public:
    explicit RowOrder(const std::vector<std::string>& targets);

    bool Knows(const std::string& target) const { return position_.count(target) != 0; }

    // The row of target; returns the rows now due, in order (perhaps none).
    std::vector<std::string> Add(const std::string& target, const std::string& row);
    // The rows still held because an earlier target never had one, in
    // order: at the end of a run nothing that finished is kept back.
    std::vector<std::string> Rest();

  private:
    std::map<std::string, size_t> position_;
    std::map<size_t, std::string> held_;
    size_t next_ = 0;
};
