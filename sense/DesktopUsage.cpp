#include "sense/DesktopUsage.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace pimsel {
namespace {

using Json = nlohmann::json;

// No part of the history that is read nests deeper than four levels; other parts may nest
// deeper, but not without limit.
constexpr std::size_t maxNesting = 64;

// Reads the history as it streams past instead of building a document, so a long history
// costs one quick pass, keeping only the latest sample so far.
class HistoryReader : public nlohmann::json_sax<Json> {
 public:
  // The latest sample's usage, as the whole history turned out.
  std::optional<std::map<std::string, double>> latestUsage() const {
    if (m_samples != Samples::valid || !m_latest || !m_latest->usageValid) return std::nullopt;
    return m_latest->usage;
  }

  bool null() override { return scalar(std::nullopt); }
  bool boolean(bool) override { return scalar(std::nullopt); }
  bool number_integer(number_integer_t value) override {
    return scalar(static_cast<double>(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return scalar(static_cast<double>(value));
  }
  bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
  bool string(string_t&) override { return scalar(std::nullopt); }
  bool binary(binary_t&) override { return scalar(std::nullopt); }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) override {
    return false;
  }

  bool key(string_t& name) override {
    m_key = name;
    return true;
  }
  bool start_object(std::size_t) override { return open(Container::object); }
  bool start_array(std::size_t) override { return open(Container::array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

 private:
  // What an open container is to the reader.
  enum class Role { top, samples, sample, usage, other };
  enum class Container { object, array };
  enum class Samples { missing, valid, invalid };

  struct Sample {
    double order = 0;  // "t"; missing or not a number counts as 0
    bool usageValid = false;
    std::map<std::string, double> usage;
  };

  // A number or some other value, at the place the reader is at.
  bool scalar(std::optional<double> number) {
    if (m_open.empty()) return false;  // the history is no object
    switch (m_open.back()) {
      case Role::top:
        // A key given twice counts with its last value, as in a parsed document.
        if (m_key == "samples") m_samples = Samples::invalid;
        break;
      case Role::samples:
        m_samples = Samples::invalid;  // a sample that is no object
        break;
      case Role::sample:
        if (m_key == "t") m_current.order = number && std::isfinite(*number) ? *number : 0;
        if (m_key == "u") m_current.usageValid = false;
        break;
      case Role::usage:
        if (number) {
          m_current.usage[m_key] = *number;
        } else {
          m_current.usageValid = false;
        }
        break;
      case Role::other:
        break;
    }
    return true;
  }

  bool open(Container container) {
    Role role = Role::other;
    if (m_open.empty()) {
      if (container != Container::object) return false;
      role = Role::top;
    } else if (m_open.back() == Role::top && m_key == "samples") {
      if (container == Container::array) {
        role = Role::samples;
        m_samples = Samples::valid;
        m_latest.reset();
      } else {
        m_samples = Samples::invalid;
      }
    } else if (m_open.back() == Role::samples) {
      if (container == Container::object) {
        role = Role::sample;
        m_current = Sample{};
      } else {
        m_samples = Samples::invalid;
      }
    } else if (m_open.back() == Role::sample && m_key == "t") {
      m_current.order = 0;
    } else if (m_open.back() == Role::sample && m_key == "u") {
      m_current.usage.clear();
      m_current.usageValid = container == Container::object;
      if (m_current.usageValid) role = Role::usage;
    } else if (m_open.back() == Role::usage) {
      m_current.usageValid = false;
    }
    m_open.push_back(role);
    return m_open.size() <= maxNesting;
  }

  bool close() {
    // On a tie of "t" the earlier sample stays the latest.
    if (m_open.back() == Role::sample && (!m_latest || m_current.order > m_latest->order)) {
      m_latest = m_current;
    }
    m_open.pop_back();
    return true;
  }

  std::vector<Role> m_open;
  std::string m_key;
  Samples m_samples = Samples::missing;
  Sample m_current;
  std::optional<Sample> m_latest;
};

}  // namespace

std::optional<std::map<std::string, double>> latestDesktopUsage(std::string_view text) {
  HistoryReader reader;
  if (!Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json,
                       /*strict=*/true, /*ignore_comments=*/false)) {
    return std::nullopt;
  }
  return reader.latestUsage();
}

}  // namespace pimsel
