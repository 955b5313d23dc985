#pragma once
// The message envelope a service returns from a write: error, warning and info messages, each
// optionally tied to a field. Any message at all makes the write fail.

#include <boost/json/array.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vorn {

class IResponse {
 public:
  virtual ~IResponse() = default;
  using TPtr = std::shared_ptr<IResponse>;

  // Add a warning when the test holds: value not zero / zero, text blank / not blank after
  // trimming, condition true / false.
  virtual TPtr WarningIfSet(std::int64_t AValue, const std::string& AText) = 0;
  virtual TPtr WarningIfNotSet(std::int64_t AValue, const std::string& AText) = 0;
  virtual TPtr WarningIfEmpty(const std::string& AValue, const std::string& AText) = 0;
  virtual TPtr WarningIfNotEmpty(const std::string& AValue, const std::string& AText) = 0;
  virtual TPtr WarningIf(bool ACondition, const std::string& AText) = 0;
  virtual TPtr WarningIfNot(bool ACondition, const std::string& AText) = 0;

  // {"error": text} or {"field": name, "error": text}; likewise "warning" and "info". Blank text,
  // or a blank field name in the field forms, adds nothing.
  virtual TPtr Error(const std::string& AText) = 0;
  virtual TPtr Error(const std::string& AText, const std::string& AFieldName) = 0;
  virtual TPtr Warning(const std::string& AText) = 0;
  virtual TPtr Warning(const std::string& AText, const std::string& AFieldName) = 0;
  virtual TPtr Info(const std::string& AText) = 0;
  virtual TPtr Info(const std::string& AText, const std::string& AFieldName) = 0;

  virtual bool HasMessages() const = 0;
  virtual bool IsEmpty() const = 0;
  // The array itself; nullptr before the first message.
  virtual const boost::json::array* Messages() const = 0;
  // The messages joined into one sentence: "Campo A. Campo B. C".
  virtual std::string ToString() const = 0;
};

class TResponse final : public IResponse, public std::enable_shared_from_this<TResponse> {
 public:
  static TPtr New();

  TPtr WarningIfSet(std::int64_t AValue, const std::string& AText) override;
  TPtr WarningIfNotSet(std::int64_t AValue, const std::string& AText) override;
  TPtr WarningIfEmpty(const std::string& AValue, const std::string& AText) override;
  TPtr WarningIfNotEmpty(const std::string& AValue, const std::string& AText) override;
  TPtr WarningIf(bool ACondition, const std::string& AText) override;
  TPtr WarningIfNot(bool ACondition, const std::string& AText) override;
  TPtr Error(const std::string& AText) override;
  TPtr Error(const std::string& AText, const std::string& AFieldName) override;
  TPtr Warning(const std::string& AText) override;
  TPtr Warning(const std::string& AText, const std::string& AFieldName) override;
  TPtr Info(const std::string& AText) override;
  TPtr Info(const std::string& AText, const std::string& AFieldName) override;
  bool HasMessages() const override;
  bool IsEmpty() const override { return !HasMessages(); }
  const boost::json::array* Messages() const override;
  std::string ToString() const override;

 private:
  TPtr Add(const char* AKind, const std::string& AText, const std::string* AFieldName);
  std::optional<boost::json::array> FMessages;
};

}  // namespace vorn
