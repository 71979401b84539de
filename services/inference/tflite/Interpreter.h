#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dobrelant::tflite {

// The element types a model file may declare. Only Float32 (and Float16 constants that are widened at
// load) are computed; Int32 appears in shape and index operands.
enum class ElementType { Float32, Float16, Int32, Int64, UInt8, Int8, Bool, Other };

struct TensorInfo {
  ElementType type = ElementType::Float32;
  std::vector<int> shape;
  size_t byteSize = 0;
  std::string name;
};

// Runs one TensorFlow Lite model on the CPU with one thread. The file is verified and every operator
// checked when the interpreter is created, so a model it cannot run is refused up front instead of
// computing a wrong answer later. Calls on one interpreter must not overlap; separate interpreters are
// independent.
//
// Every fallible call answers false (or null) and, when `error` is given, fills it with the reason.
class Interpreter {
 public:
  // A file can hold no larger model than FlatBuffers can address.
  static constexpr std::size_t kLargestModelFile = std::size_t{1} << 31;

  // A file larger than `maxBytes` is refused before it is read: a caller that knows what kind of
  // model it opens passes the most that kind can take, so a stray large file costs nothing.
  static std::unique_ptr<Interpreter> fromFile(const std::filesystem::path& path, std::string* error,
                                               std::size_t maxBytes = kLargestModelFile);
  // The model's bytes are read while the interpreter is made and not kept: they may go right after.
  static std::unique_ptr<Interpreter> fromBuffer(std::span<const std::byte> model, std::string* error);
  ~Interpreter();

  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Plans the graph for the current input shapes; needed before the first invoke and after a resize.
  bool allocateTensors(std::string* error);

  int inputCount() const;
  int outputCount() const;
  // Shapes of outputs and intermediates are known only after allocateTensors.
  TensorInfo input(int i) const;
  TensorInfo output(int i) const;

  // Refuses a buffer whose byte count differs from the tensor's.
  bool copyToInput(int i, std::span<const std::byte> bytes, std::string* error);
  bool invoke(std::string* error);
  bool copyFromOutput(int i, std::span<std::byte> out, std::string* error) const;

  // Sets a new shape on input i; allocateTensors must run again before invoke.
  bool resizeInput(int i, std::vector<int> shape, std::string* error);

 private:
  struct State;
  explicit Interpreter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace dobrelant::tflite
