#pragma once
// A prepared statement with named parameters, and the values it sends and reads.

#include "platform/db/Fb.h"
#include "platform/db/Value.h"

#include <string>
#include <vector>

namespace db {

class Connection;
class Transaction;

// What the server says about one input or output column of a prepared statement.
struct ColumnInfo
{
    enum class Category { Text, Integer, Scaled, Float, Date, Time, Timestamp, Boolean, Null, Blob, Other };

    std::string name; // alias for outputs, empty for inputs
    unsigned type = 0; // SQL_xxx without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0; // bytes in the message; characters for text under a single-byte character set
    unsigned charSet = 0;

    Category category() const;
};

// A statement with named parameters (":NAME"), translated to Firebird's positional ones. A name used twice takes
// the same value at both places. Prepared once and kept prepared; prepared again after a lost attachment.
class Statement
{
public:
    explicit Statement(Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void setSql(std::string sql);
    // A text whose parameters are Firebird's own "?" markers, used as it stands: a colon in it is left to the
    // server (the variables of an EXECUTE BLOCK), and values are given one per marker, in order.
    void setPositionalSql(std::string sql);
    const std::string& sql() const { return m_sql; }
    // The text with "?" in place of each named parameter (UTF-8), and where each marker stands in it.
    const std::string& positionalText() const { return m_positionalText; }
    const std::vector<std::size_t>& markerOffsets() const { return m_markerOffsets; }
    // Distinct parameter names in order of first appearance, as written in the text.
    const std::vector<std::string>& paramNames() const { return m_names; }

    bool prepared() const;
    void prepare(Transaction& transaction);
    void unprepare();
    // The attachment is gone: releases the client-side objects without a word to the server.
    void dropHandles();
    bool isSelect() const; // yields rows through a cursor
    const std::vector<ColumnInfo>& inputs() const { return m_inputs; } // one per position
    const std::vector<ColumnInfo>& outputs() const { return m_outputs; }
    const std::vector<std::size_t>& positions() const { return m_positionToName; } // position → name index
    // Declared input of the first position of a named parameter.
    const ColumnInfo* inputFor(std::size_t nameIndex) const;

    // Runs the statement with one value per distinct name; a text for a blob parameter goes as a blob, and a blob
    // column reads as text (BLOB SUB_TYPE TEXT in the connection's character set, like any text). A singleton output
    // (EXECUTE PROCEDURE, or a select whose one row is wanted) lands in *row when given.
    void execute(Transaction& transaction, const std::vector<const Value*>& values, std::vector<Value>* row = nullptr);
    // Opens a cursor and reads every row.
    void fetchAll(
        Transaction& transaction, const std::vector<const Value*>& values, std::vector<std::vector<Value>>& rows);

    // Takes a statement's rows one at a time, as they are fetched: whoever keeps them in a shape of its own needs
    // no second copy of them all. begin() comes before the first row, and again when the statement runs again
    // from the start (a read repeated on a fresh attachment): whatever came before it is to be dropped.
    class RowSink
    {
    public:
        virtual ~RowSink() = default;
        virtual void begin() = 0;
        // The row's values, which the sink may move from; the vector is used again for the next row.
        virtual void row(std::vector<Value>& values) = 0;
    };
    void fetchInto(Transaction& transaction, const std::vector<const Value*>& values, RowSink& sink);

private:
    struct Message;
    void prepareOnce(Transaction& transaction);
    template <typename Work>
    void run(Transaction& transaction, const std::vector<const Value*>& values, Work work);
    void bind(const std::vector<const Value*>& values);
    void decodeRow(std::vector<Value>& row, Firebird::ITransaction* transaction) const;
    void writeBlobs(Firebird::ITransaction* transaction);
    std::string readBlob(Firebird::ITransaction* transaction, const ISC_QUAD& id, const ColumnInfo& column) const;

    Connection& m_connection;
    std::string m_sql;
    std::string m_positionalSql; // Latin-1, with "?" in place of the names
    std::string m_positionalText;
    std::vector<std::size_t> m_markerOffsets;
    bool m_markersOnly = false; // setPositionalSql: one value per marker
    std::vector<std::string> m_names;
    std::vector<std::size_t> m_positionToName;
    FbRef<Firebird::IStatement> m_handle;
    unsigned m_epoch = 0;
    unsigned m_type = 0;
    std::vector<ColumnInfo> m_inputs;
    std::vector<ColumnInfo> m_outputs;
    FbRef<Firebird::IMessageMetadata> m_outMeta;
    std::vector<unsigned> m_outOffsets, m_outNullOffsets;
    std::vector<unsigned char> m_outBuffer;

    // Input message in the types we send (cached while the kinds of the values stay the same).
    struct SendField
    {
        unsigned type;
        int scale;
        unsigned length;
        unsigned charSet;
        int subType;
        bool operator==(const SendField&) const = default;
    };
    std::vector<SendField> m_sendShape;
    FbRef<Firebird::IMessageMetadata> m_inMeta;
    std::vector<unsigned> m_inOffsets, m_inNullOffsets;
    std::vector<unsigned char> m_inBuffer;
    std::vector<std::pair<unsigned, std::string>> m_blobs; // where each blob's id goes in the message, and its bytes
};

// Splits a statement into its positional form and the parameter name at each position. Strings (the q'{...}'
// form included), quoted identifiers and comments are left alone, as platform/sql's lexer reads them.
struct ParsedSql
{
    std::string positional;
    std::vector<std::string> names; // distinct, in order of first appearance
    std::vector<std::size_t> positions; // position → index into names
    std::vector<std::size_t> offsets; // position → where its "?" stands in positional
};
ParsedSql parseNamedParameters(const std::string& sql);

} // namespace db
