// A prepared statement with named parameters, and the values it sends and reads.
#include "platform/db/Statement.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "platform/sql/SqlTokenizer.h"
#include "platform/text/Ascii.h"
#include "platform/text/Latin1.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>

namespace db {

namespace {

    // Runs SQL text with named or "?" parameters against a Firebird attachment. The text is first
    // turned into a positional form; preparing it then records what the server says about inputs
    // and outputs. A run goes through one shared path: prepare, bind the values into an input
    // message, create the blobs the message refers to, then execute or open a cursor and decode
    // rows from the output message. The handle, metadata, offsets and buffers belong to one
    // attachment, told apart by the connection's epoch, and are rebuilt after a loss. Text is
    // UTF-8 on the program's side and Latin-1 on the wire.
    constexpr unsigned kCharSetNone = 0;
    // Values under this character set are raw bytes: they skip the Latin-1 conversion in both
    // directions and keep their trailing blanks.
    constexpr unsigned kCharSetOctets = 1;
    constexpr unsigned kTextForNonTextParam = 255; // a text given to a number or date parameter: the server converts it
    constexpr short kBlobTexto = 1; // BLOB SUB_TYPE TEXT
    // A blob goes and comes in pieces of the largest size a segment takes: each piece one round trip.
    constexpr unsigned kPedacoDeBlob = 65535;

    // Day 0 of ISC_DATE. 18 November 1858 is 1, and 1 January 1970 is 40587.
    const std::chrono::sys_days kFirebirdEpoch = std::chrono::sys_days(std::chrono::year(1858) / 11 / 17);

    template <typename T>
    T read(const unsigned char* p)
    {
        // Copied rather than read through a cast pointer, since a message is a plain byte buffer
        // and the field may not be aligned for T.
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // Callers name T explicitly where the argument's own type is wider: a deduced int for a null
    // flag would write four bytes into a two-byte field.
    template <typename T>
    void write(unsigned char* p, T v)
    {
        std::memcpy(p, &v, sizeof v);
    }

    // Whole seconds only: the division drops the fraction. Date 40587 with time 36005000 (3600.5
    // s) gives 1970-01-01 01:00:00.
    std::chrono::sys_seconds decodeTimestamp(ISC_DATE date, ISC_TIME time)
    {
        return std::chrono::sys_seconds(std::chrono::duration_cast<std::chrono::seconds>(
                   (kFirebirdEpoch + std::chrono::days(date)).time_since_epoch()))
            + std::chrono::seconds(time / 10000);
    }

    ISC_DATE encodeDate(Date d)
    {
        // The conversion to days below does not reject an impossible date: 30 February would
        // quietly become a day in March.
        if (!d.ok())
            throw ConversionError("Data inválida");
        return static_cast<ISC_DATE>((std::chrono::sys_days(d) - kFirebirdEpoch).count());
    }

    // Firebird counts a time of day in units of 1/10000 second.
    ISC_TIME encodeTime(std::chrono::seconds sinceMidnight)
    {
        // Accepts 0 to 86399 seconds; 24:00:00 is refused. The largest result, 863990000, fits
        // ISC_TIME.
        if (sinceMidnight < std::chrono::seconds(0) || sinceMidnight >= std::chrono::days(1))
            throw ConversionError("Hora inválida");
        return static_cast<ISC_TIME>(sinceMidnight.count() * 10000);
    }

} // namespace

// Expects the type without its nullable bit, as prepareOnce stores it; with the bit set no case
// would match. A NUMERIC column arrives as an integer type with a negative scale, so the scale
// alone separates Scaled from Integer.
ColumnInfo::Category ColumnInfo::category() const
{
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return Category::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return scale == 0 ? Category::Integer : Category::Scaled;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Category::Float;
    case SQL_TYPE_DATE:
        return Category::Date;
    case SQL_TYPE_TIME:
        return Category::Time;
    case SQL_TIMESTAMP:
        return Category::Timestamp;
    case SQL_BOOLEAN:
        return Category::Boolean;
    case SQL_NULL:
        return Category::Null;
    case SQL_BLOB:
        return Category::Blob;
    // For such a parameter bind accepts nothing but NULL, and decodeRow throws on a value that is
    // not NULL.
    default:
        return Category::Other;
    }
}

// Copies the text between parameters unchanged and puts "?" for each one. "a = :x and b = :X"
// becomes "a = ? and b = ?" with names {x}, positions {0, 0} and offsets {4, 14}.
ParsedSql parseNamedParameters(const std::string& sql)
{
    ParsedSql out;
    out.positional.reserve(sql.size());
    std::vector<std::string> upperNames;
    std::size_t copied = 0;
    // The WHERE splitter's lexer: a string of any form (q'{it's}' included), a quoted name or a comment hides
    // what looks like a parameter inside it, and both agree on where each ends.
    for (const SqlToken& token : tokenizeSql(sql)) {
        if (token.kind != SqlTokenKind::Parameter)
            continue;
        out.positional.append(sql, copied, token.offset - copied);
        // Taken before the "?" is appended, so it is the marker's own index, in bytes of the UTF-8
        // positional text.
        out.offsets.push_back(out.positional.size());
        out.positional.push_back('?');
        copied = token.offset + token.text.size();
        std::string name(token.text.substr(1));
        // Names match without regard to ASCII case, while the first spelling met is the one kept
        // in names.
        std::string key = upperAscii(name);
        auto it = std::find(upperNames.begin(), upperNames.end(), key);
        if (it == upperNames.end()) {
            upperNames.push_back(key);
            out.names.push_back(std::move(name));
            // push_back may have moved the storage and invalidated the iterator. The index taken
            // from it serves for names too, as both vectors grow together.
            it = upperNames.end() - 1;
        }
        out.positions.push_back(static_cast<std::size_t>(it - upperNames.begin()));
    }
    // The tail after the last parameter, or the whole text when there is none.
    out.positional.append(sql, copied);
    return out;
}

// The connection is held by reference and must outlive the statement: the destructor still reads
// its epoch and removes itself from it.
Statement::Statement(Connection& connection)
    : m_connection(connection)
{
    m_connection.addStatement(this);
}

Statement::~Statement()
{
    unprepare();
    m_connection.removeStatement(this);
}

// The SQL, the names and the column descriptions stay, so a later prepare can rebuild the rest
// from the same text.
void Statement::dropHandles()
{
    m_inMeta.reset();
    m_outMeta.reset();
    m_sendShape.clear();
    m_handle.reset();
}

// The old handle belongs to the old text and goes first. inputs() and outputs() describe the new
// text only after the next prepare.
void Statement::setSql(std::string sql)
{
    unprepare();
    m_sql = std::move(sql);
    ParsedSql parsed = parseNamedParameters(m_sql);
    // Must come before the next line, which moves the positional text away.
    m_positionalSql = utf8ToLatin1(parsed.positional);
    m_positionalText = std::move(parsed.positional);
    m_markerOffsets = std::move(parsed.offsets);
    m_names = std::move(parsed.names);
    m_positionToName = std::move(parsed.positions);
    m_markersOnly = false;
}

void Statement::setPositionalSql(std::string sql)
{
    unprepare();
    m_sql = std::move(sql);
    m_positionalSql = utf8ToLatin1(m_sql);
    m_positionalText = m_sql;
    // Names and positions stay empty until prepare learns the number of markers from the server.
    m_markerOffsets.clear();
    m_names.clear();
    m_positionToName.clear();
    m_markersOnly = true;
}

bool Statement::prepared() const
{
    // A handle from an earlier attachment still exists on the client but does not count: its epoch
    // no longer matches the connection's.
    return m_handle && m_epoch == m_connection.epoch() && m_connection.connected();
}

void Statement::unprepare()
{
    m_inMeta.reset();
    m_outMeta.reset();
    m_sendShape.clear();
    if (!m_handle)
        return;
    // With another epoch the handle's attachment is no longer the current one, so the server is
    // not asked to free it.
    if (m_epoch == m_connection.epoch()) {
        Status status;
        try {
            m_handle->free(&status);
            // A successful free has already released the interface, so the reference is dropped
            // without a second release. If free throws, the interface is still held and the reset
            // below releases it.
            m_handle.forget();
            return;
        } catch (const Firebird::FbException&) {
        }
    }
    m_handle.reset(); // its attachment is gone: drop the client-side object only
}

void Statement::prepare(Transaction& transaction)
{
    if (prepared())
        return;
    // Clears what a lost attachment left behind, including the cached input message, which bind
    // would otherwise take as still valid.
    unprepare();
    if (m_positionalSql.empty())
        throw UsageError("Comando SQL vazio");
    Connection::Busy busy(m_connection);
    // Preparing changes nothing: after a lost attachment it is tried once more on a fresh one.
    for (int attempt = 0;; ++attempt) {
        try {
            prepareOnce(transaction);
            break;
        } catch (const DbError& e) {
            // An ordinary error, such as bad syntax, leaves here at once. alive() is asked only
            // when the error itself does not report a lost connection.
            if (!e.isConnectionLost() && m_connection.alive())
                throw;
            bool aborted = m_connection.aborted();
            m_connection.connectionLost();
            // reattach() stands last, so it is tried only when another attempt is allowed. The
            // error thrown on is the one that broke this attempt.
            if (attempt > 0 || aborted || !transaction.autoStart() || !m_connection.reattach())
                throw;
        }
    }
    if (m_markersOnly) {
        // Each marker is a parameter of its own, known once the server has counted them.
        m_names.resize(m_inputs.size());
        // Position i takes value i, so bind needs no separate path for plain markers. The names
        // stay empty strings.
        m_positionToName.resize(m_inputs.size());
        for (std::size_t i = 0; i < m_inputs.size(); ++i)
            m_positionToName[i] = i;
    }
    // bind indexes m_positionToName by input position without a check, so the counts must agree
    // here. "a = :x and b = ?" would give two inputs but one known position.
    if (m_inputs.size() != m_positionToName.size()) {
        unprepare();
        throw UsageError("Os parâmetros do comando não correspondem aos marcadores: " + m_sql);
    }
}

void Statement::prepareOnce(Transaction& transaction)
{
    Firebird::IAttachment* attachment = m_connection.attachment();
    Firebird::ITransaction* tra = transaction.forStatement();
    Status status;
    try {
        m_handle.reset(
            attachment->prepare(&status, tra, static_cast<unsigned>(m_positionalSql.size()), m_positionalSql.c_str(),
                static_cast<unsigned>(m_connection.dialect()), Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        // Stored along with the handle, so that prepared() and unprepare() can tell whether it
        // belongs to the current attachment.
        m_epoch = m_connection.epoch();
        m_type = m_handle->getType(&status);

        auto describe = [&](Firebird::IMessageMetadata* meta, std::vector<ColumnInfo>& cols, bool names) {
            unsigned n = meta->getCount(&status);
            cols.assign(n, {});
            for (unsigned k = 0; k < n; ++k) {
                ColumnInfo& c = cols[k];
                if (names)
                    c.name = latin1ToUtf8(meta->getAlias(&status, k));
                // The low bit says "nullable" and is no part of the type: a nullable SQL_VARYING
                // comes as 449 and is kept as 448.
                c.type = meta->getType(&status, k) & ~1u;
                c.subType = meta->getSubType(&status, k);
                c.scale = meta->getScale(&status, k);
                c.length = meta->getLength(&status, k);
                c.charSet = meta->getCharSet(&status, k);
            }
        };
        // Needed only for the description. The message actually sent has its own metadata, which
        // bind builds from the values' types.
        FbRef<Firebird::IMessageMetadata> in(m_handle->getInputMetadata(&status));
        describe(in.get(), m_inputs, false);
        m_outMeta.reset(m_handle->getOutputMetadata(&status));
        describe(m_outMeta.get(), m_outputs, true);
        m_outOffsets.resize(m_outputs.size());
        m_outNullOffsets.resize(m_outputs.size());
        // Kept so that decodeRow can find the fields of every row without asking the metadata
        // again.
        for (unsigned k = 0; k < m_outputs.size(); ++k) {
            m_outOffsets[k] = m_outMeta->getOffset(&status, k);
            m_outNullOffsets[k] = m_outMeta->getNullOffset(&status, k);
        }
        // One buffer serves all rows: each fetch overwrites the row before it.
        m_outBuffer.assign(m_outMeta->getMessageLength(&status), 0);
    } catch (const Firebird::FbException& e) {
        // A half-described statement must not pass for a prepared one, so the handle goes even
        // when prepare itself succeeded and a later call failed.
        m_handle.reset();
        m_outMeta.reset();
        throw DbError::from(e, m_sql);
    }
}

// The type is the server's answer from the last prepare; before the first one it is 0 and this
// returns false.
bool Statement::isSelect() const
{
    return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
}

// Returns null when no position uses the name, and also before the first prepare, when there are
// no inputs. The pointer is good until the inputs are described again.
const ColumnInfo* Statement::inputFor(std::size_t nameIndex) const
{
    for (std::size_t p = 0; p < m_positionToName.size() && p < m_inputs.size(); ++p)
        if (m_positionToName[p] == nameIndex)
            return &m_inputs[p];
    return nullptr;
}

// Works in two passes: the first picks a wire type for each value, the second writes the values
// into the message. It needs a prepared statement, whose inputs give the declared types. Blob
// bytes are only set aside here, for writeBlobs.
void Statement::bind(const std::vector<const Value*>& values)
{
    using Cat = ColumnInfo::Category;
    const std::size_t n = m_inputs.size();
    static const Value kNull;
    // A value missing from the end of the list, or given as a null pointer, is sent as NULL.
    auto valueAt = [&](std::size_t p) -> const Value& {
        std::size_t idx = m_positionToName[p];
        return idx < values.size() && values[idx] ? *values[idx] : kNull;
    };

    // Choose the type each value travels in; the server converts it to the declared one.
    std::vector<SendField> shape(n);
    std::vector<Value> converted(n);
    for (std::size_t p = 0; p < n; ++p) {
        const ColumnInfo& d = m_inputs[p];
        Value v = valueAt(p);
        if (v.kind() == Value::Kind::Text && v.asString().empty())
            v = Value(); // an empty text is sent as NULL
        Cat cat = d.category();
        // Starts from the declared type, which is what a NULL travels as in the branches that do
        // not replace it.
        SendField f {d.type, d.scale, d.length, d.charSet, d.subType};
        auto asText = [&](unsigned length, unsigned charSet) { f = {SQL_VARYING, 0, length, charSet, 0}; };
        switch (cat) {
        case Cat::Text:
            asText(d.length, d.charSet);
            break;
        case Cat::Integer:
        case Cat::Scaled:
            // The tests below run in order and the later ones override. An amount keeps its
            // decimals even for an integer column, leaving the server to convert it.
            f = {SQL_INT64, -Currency::kDecimals, 8, 0, 0};
            if (cat == Cat::Integer && (v.isNull() || v.kind() == Value::Kind::Integer))
                f.scale = 0;
            // A whole amount goes as a plain integer, so the server has no decimals to convert.
            if (v.kind() == Value::Kind::Amount && cat == Cat::Integer && v.asCurrency().isInteger())
                f.scale = 0;
            if (v.kind() == Value::Kind::Double)
                f = {SQL_DOUBLE, 0, 8, 0, 0};
            if (v.kind() == Value::Kind::Text || v.kind() == Value::Kind::Date)
                asText(kTextForNonTextParam, kCharSetNone);
            break;
        case Cat::Float:
            f = {SQL_DOUBLE, 0, 8, 0, 0};
            if (v.kind() == Value::Kind::Text)
                asText(kTextForNonTextParam, kCharSetNone);
            break;
        case Cat::Date:
        case Cat::Timestamp:
        case Cat::Time:
            // The value's own kind decides, not the column's: a date given to a timestamp column
            // travels as a date and the server widens it.
            if (v.kind() == Value::Kind::Date)
                f = {SQL_TYPE_DATE, 0, 4, 0, 0};
            else if (v.kind() == Value::Kind::Timestamp)
                f = {SQL_TIMESTAMP, 0, 8, 0, 0};
            else if (v.kind() == Value::Kind::Time)
                f = {SQL_TYPE_TIME, 0, 4, 0, 0};
            else if (!v.isNull())
                asText(kTextForNonTextParam, kCharSetNone);
            break;
        // The declared type says nothing here, as in "? IS NULL", so the value's kind alone picks
        // the field. A NULL keeps SQL_NULL.
        case Cat::Null:
            if (v.kind() == Value::Kind::Integer)
                f = {SQL_INT64, 0, 8, 0, 0};
            else if (v.kind() == Value::Kind::Amount)
                f = {SQL_INT64, -Currency::kDecimals, 8, 0, 0};
            else if (v.kind() == Value::Kind::Double)
                f = {SQL_DOUBLE, 0, 8, 0, 0};
            else if (v.kind() == Value::Kind::Date)
                f = {SQL_TYPE_DATE, 0, 4, 0, 0};
            else if (v.kind() == Value::Kind::Timestamp)
                f = {SQL_TIMESTAMP, 0, 8, 0, 0};
            else if (v.kind() == Value::Kind::Time)
                f = {SQL_TYPE_TIME, 0, 4, 0, 0};
            else if (!v.isNull())
                asText(kTextForNonTextParam, kCharSetNone);
            break;
        case Cat::Blob:
            // A text goes as a blob made in the statement's transaction right before it runs.
            if (v.kind() == Value::Kind::Text)
                f = {SQL_BLOB, 0, static_cast<unsigned>(sizeof(ISC_QUAD)), 0, d.subType};
            else if (!v.isNull())
                throw UsageError("Tipo de parâmetro não suportado pela camada de dados");
            break;
        case Cat::Boolean:
        case Cat::Other:
            if (!v.isNull())
                throw UsageError("Tipo de parâmetro não suportado pela camada de dados");
            break;
        }
        shape[p] = f;
        converted[p] = std::move(v);
    }

    Status status;
    try {
        // Text fields have the declared width, not the value's, so a loop binding texts of various
        // lengths reuses the message. A change of kind, say from a date to NULL for a timestamp
        // column, rebuilds it.
        if (!m_inMeta || shape != m_sendShape) {
            FbRef<Firebird::IMetadataBuilder> builder(master()->getMetadataBuilder(&status, static_cast<unsigned>(n)));
            for (unsigned p = 0; p < n; ++p) {
                const SendField& f = shape[p];
                // Every field is sent as nullable, whatever the column declares, so that its null
                // flag counts.
                builder->setType(&status, p, f.type | 1u);
                builder->setSubType(&status, p, f.subType);
                builder->setLength(&status, p, f.length);
                builder->setScale(&status, p, f.scale);
                builder->setCharSet(&status, p, f.charSet);
            }
            m_inMeta.reset(builder->getMetadata(&status));
            m_inOffsets.resize(n);
            m_inNullOffsets.resize(n);
            for (unsigned p = 0; p < n; ++p) {
                m_inOffsets[p] = m_inMeta->getOffset(&status, p);
                m_inNullOffsets[p] = m_inMeta->getNullOffset(&status, p);
            }
            m_inBuffer.assign(m_inMeta->getMessageLength(&status), 0);
            m_sendShape = shape;
        }
    } catch (const Firebird::FbException& e) {
        throw DbError::from(e, m_sql);
    }

    // Drops the bytes of the previous run; a repeated attempt passes here again and refills the
    // list.
    m_blobs.clear();
    for (std::size_t p = 0; p < n; ++p) {
        const SendField& f = shape[p];
        const Value& v = converted[p];
        unsigned char* at = m_inBuffer.data() + m_inOffsets[p];
        // -1 marks NULL. The data bytes of such a field keep whatever an earlier run wrote, which
        // the flag makes irrelevant.
        write<short>(m_inBuffer.data() + m_inNullOffsets[p], v.isNull() ? -1 : 0);
        if (v.isNull())
            continue;
        switch (f.type) {
        case SQL_BLOB:
            // Remembers where the id belongs; until writeBlobs fills it in, that part of the
            // message is not ready to send.
            m_blobs.push_back({m_inOffsets[p],
                f.subType == kBlobTexto && m_inputs[p].charSet != kCharSetOctets ? utf8ToLatin1(v.asString())
                                                                                 : v.asString()});
            break;
        case SQL_VARYING: {
            // A date bound as text is spelled year first with leading zeros: 5 March 2024 goes as
            // "2024-03-05".
            std::string text = v.kind() == Value::Kind::Date
                ? [&] {
                      Date d = v.asDate();
                      char b[16];
                      std::snprintf(b, sizeof b, "%04d-%02u-%02u", static_cast<int>(d.year()),
                          static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
                      return std::string(b);
                  }()
                : v.asString();
            std::string bytes = f.charSet == kCharSetOctets ? text : utf8ToLatin1(text);
            // Measured after the conversion: "ação" is 6 bytes in UTF-8 but 4 in Latin-1, so it
            // fits a VARCHAR(4).
            if (bytes.size() > f.length) {
                // The category test separates this generic field from a text column that happens
                // to be declared with 255. A cut number or date would be a different value, so it
                // is refused instead of shortened.
                if (f.length == kTextForNonTextParam && m_inputs[p].category() != Cat::Text)
                    throw ConversionError("Texto longo demais para o parâmetro: " + text.substr(0, 40));
                bytes.resize(f.length); // longer than declared: cut to the declared size
            }
            // A varying field is a two-byte length followed by the bytes. The length is read as
            // unsigned, so 40000 survives the cast with its bits unchanged.
            write<short>(at, static_cast<short>(bytes.size()));
            std::memcpy(at + 2, bytes.data(), bytes.size());
            break;
        }
        case SQL_INT64:
            // An integer bound to a scaled column takes the other branch, which multiplies it up
            // to the field's scale through Currency.
            if (f.scale == 0 && v.kind() == Value::Kind::Integer)
                write<ISC_INT64>(at, v.asInteger());
            else
                write<ISC_INT64>(at, v.asCurrency().toScaled(f.scale));
            break;
        case SQL_DOUBLE:
            write<double>(at, v.asDouble());
            break;
        case SQL_TYPE_DATE:
            write<ISC_DATE>(at, encodeDate(v.asDate()));
            break;
        case SQL_TIMESTAMP:
            // A date alone is its midnight; a timestamp keeps its time of day.
            write<ISC_DATE>(at, encodeDate(v.asDate()));
            write<ISC_TIME>(at + 4, v.kind() == Value::Kind::Timestamp ? encodeTime(v.asTimeOfDay()) : 0);
            break;
        case SQL_TYPE_TIME:
            write<ISC_TIME>(at, encodeTime(v.asTimeOfDay()));
            break;
        default:
            throw UsageError("Tipo de parâmetro não suportado pela camada de dados");
        }
    }
}

// Must run after bind, which lists the blobs, and before the statement executes, since it writes
// their ids into the input message. Each attempt creates new blobs in the transaction it is given.
void Statement::writeBlobs(Firebird::ITransaction* transaction)
{
    Status status;
    try {
        for (const auto& [offset, bytes] : m_blobs) {
            ISC_QUAD id {};
            FbRef<Firebird::IBlob> blob(m_connection.attachment()->createBlob(&status, transaction, &id, 0, nullptr));
            // 100000 bytes go as two segments, of 65535 and 34465.
            for (std::size_t at = 0; at < bytes.size(); at += kPedacoDeBlob) {
                const auto size = static_cast<unsigned>(std::min<std::size_t>(kPedacoDeBlob, bytes.size() - at));
                blob->putSegment(&status, size, bytes.data() + at);
            }
            blob->close(&status);
            blob.forget(); // closing released it
            write<ISC_QUAD>(m_inBuffer.data() + offset, id);
        }
    } catch (const Firebird::FbException& e) {
        throw DbError::from(e, m_sql);
    }
}

// Client errors pass through as FbException; the callers of decodeRow turn them into DbError with
// the SQL attached.
std::string Statement::readBlob(Firebird::ITransaction* transaction, const ISC_QUAD& id, const ColumnInfo& column) const
{
    Status status;
    std::string bytes;
    // openBlob takes a pointer it could write through, so it gets a copy of the const id.
    ISC_QUAD blobId = id;
    FbRef<Firebird::IBlob> blob(m_connection.attachment()->openBlob(&status, transaction, &blobId, 0, nullptr));
    std::vector<char> piece(kPedacoDeBlob);
    for (;;) {
        unsigned got = 0;
        const int result = blob->getSegment(&status, kPedacoDeBlob, piece.data(), &got);
        // RESULT_SEGMENT means the buffer holds part of a longer segment and the rest is still to
        // come, so it counts as data. Other results end the loop.
        if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT)
            break;
        bytes.append(piece.data(), got);
    }
    blob->close(&status);
    blob.forget();
    return column.subType == kBlobTexto && column.charSet != kCharSetOctets ? latin1ToUtf8(bytes) : bytes;
}

// Reads the message the last execute or fetch left in m_outBuffer. The row is resized and all its
// elements assigned, so a vector whose contents a sink has moved away can be passed again.
void Statement::decodeRow(std::vector<Value>& row, Firebird::ITransaction* transaction) const
{
    const unsigned char* buf = m_outBuffer.data();
    row.resize(m_outputs.size());
    for (std::size_t k = 0; k < m_outputs.size(); ++k) {
        const ColumnInfo& c = m_outputs[k];
        if (read<short>(buf + m_outNullOffsets[k]) != 0) {
            row[k] = Value();
            continue;
        }
        const unsigned char* at = buf + m_outOffsets[k];
        switch (c.type) {
        case SQL_VARYING: {
            auto len = static_cast<std::size_t>(read<unsigned short>(at));
            std::string_view bytes(reinterpret_cast<const char*>(at + 2), len);
            row[k] = Value::text(c.charSet == kCharSetOctets ? std::string(bytes) : latin1ToUtf8(bytes));
            break;
        }
        case SQL_TEXT: {
            std::string_view bytes(reinterpret_cast<const char*>(at), c.length);
            // "ab   " from a CHAR(5) reads as "ab", and an all-blank value as an empty text, not
            // NULL. Raw bytes keep their blanks, which may be data.
            if (c.charSet != kCharSetOctets) {
                // Fixed-length text comes padded with blanks; the program sees the value without them.
                while (!bytes.empty() && bytes.back() == ' ')
                    bytes.remove_suffix(1);
                row[k] = Value::text(latin1ToUtf8(bytes));
            } else {
                row[k] = Value::text(std::string(bytes));
            }
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            // The field has to be read at its own width and then widened. A NUMERIC(9,2) holding
            // 12.34 arrives as 1234 with scale -2 and becomes an amount.
            std::int64_t v = c.type == SQL_SHORT ? read<short>(at)
                : c.type == SQL_LONG             ? read<ISC_LONG>(at)
                                                 : read<ISC_INT64>(at);
            row[k] = c.scale == 0 ? Value::integer(v) : Value::amount(Currency::fromScaled(v, c.scale));
            break;
        }
        case SQL_FLOAT:
            row[k] = Value::real(static_cast<double>(read<float>(at)));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            row[k] = Value::real(read<double>(at));
            break;
        case SQL_TYPE_DATE:
            row[k] = Value::date(Date(kFirebirdEpoch + std::chrono::days(read<ISC_DATE>(at))));
            break;
        case SQL_TIMESTAMP:
            row[k] = Value::timestamp(decodeTimestamp(read<ISC_DATE>(at), read<ISC_TIME>(at + 4)));
            break;
        case SQL_TYPE_TIME:
            // Fractions of a second are dropped, as in decodeTimestamp.
            row[k] = Value::timeOfDay(std::chrono::seconds(read<ISC_TIME>(at) / 10000));
            break;
        case SQL_BOOLEAN:
            // Booleans are read as text, while bind accepts only NULL for a boolean parameter.
            row[k] = Value::text(read<unsigned char>(at) ? "true" : "false");
            break;
        case SQL_BLOB:
            // Goes back to the server while the row is being decoded, so the transaction that
            // produced the id must still be open.
            row[k] = Value::text(readBlob(transaction, read<ISC_QUAD>(at), c));
            break;
        default:
            throw UsageError("Tipo de coluna não suportado pela camada de dados: " + c.name);
        }
    }
}

// The path shared by execute and fetchInto. The work runs with a prepared statement and a filled
// message; it may run a second time after a reattach, so it must be able to start from the
// beginning.
template <typename Work>
void Statement::run(Transaction& transaction, const std::vector<const Value*>& values, Work work)
{
    Connection::Busy busy(m_connection);
    for (int attempt = 0;; ++attempt) {
        bool sent = false;
        try {
            prepare(transaction);
            bind(values);
            Firebird::ITransaction* tra = transaction.forStatement();
            // Set before the blobs, not after them: from here on a failure in anything but a
            // select is not repeated.
            sent = true;
            writeBlobs(tra);
            work(tra);
            return;
        } catch (const DbError& e) {
            // A killed attachment does not always say so at once (a deferred cursor close can fail first with
            // some other message): any failure makes us ask.
            if (!e.isConnectionLost() && m_connection.alive())
                throw;
            // Read before connectionLost() and reattach() act on the connection, so that it tells
            // about the attachment that failed.
            const bool aborted = m_connection.aborted();
            m_connection.connectionLost(); // this statement's and the transaction's handles go with it
            // Only what cannot have changed anything runs again, and only once: a read, or a step before the
            // statement reached the server. A write may have been done: the operator is told, nothing is repeated.
            bool repeatable = (!sent || isSelect()) && transaction.autoStart() && attempt == 0 && !aborted
                && m_connection.reattach();
            // reattach() is the last term of the condition, so it is not called when a repeat is
            // already ruled out. An insert that fails after sent is set ends here even on its
            // first attempt.
            if (!repeatable)
                throw DbError("A conexão com o banco de dados foi perdida durante a operação, que pode não ter "
                              "sido concluída; ela será restabelecida na próxima operação.\n"
                        + std::string(e.what()),
                    e.codes(), m_sql);
        }
    }
}

void Statement::execute(Transaction& transaction, const std::vector<const Value*>& values, std::vector<Value>* row)
{
    run(transaction, values, [&](Firebird::ITransaction* tra) {
        Status status;
        try {
            // Without a row to fill, or without output columns, the server gets no output buffer
            // and nothing is decoded. The test sits inside the work because the outputs are known
            // only after prepare.
            bool wantsRow = row && !m_outputs.empty();
            m_handle->execute(&status, tra, m_inMeta.get(), m_inBuffer.data(), wantsRow ? m_outMeta.get() : nullptr,
                wantsRow ? m_outBuffer.data() : nullptr);
            if (wantsRow)
                decodeRow(*row, tra);
        } catch (const Firebird::FbException& e) {
            throw DbError::from(e, m_sql);
        }
    });
}

void Statement::fetchAll(
    Transaction& transaction, const std::vector<const Value*>& values, std::vector<std::vector<Value>>& rows)
{
    struct Keep final : RowSink
    {
        std::vector<std::vector<Value>>& rows;
        explicit Keep(std::vector<std::vector<Value>>& r)
            : rows(r)
        {
        }
        // Also drops the rows of an interrupted first pass, which would otherwise appear twice.
        void begin() override { rows.clear(); }
        // Takes the values without copying; decodeRow sizes the emptied vector again for the next
        // row.
        void row(std::vector<Value>& values) override { rows.push_back(std::move(values)); }
    } keep(rows);
    try {
        fetchInto(transaction, values, keep);
    } catch (...) {
        // The caller gets all the rows or none, never the part read before a failure.
        rows.clear();
        throw;
    }
}

void Statement::fetchInto(Transaction& transaction, const std::vector<const Value*>& values, RowSink& sink)
{
    run(transaction, values, [&](Firebird::ITransaction* tra) {
        // Inside the work, so a repeated read tells the sink to start over before it delivers its
        // first row again.
        sink.begin();
        Status status;
        std::vector<Value> row;
        try {
            if (!isSelect()) {
                // EXECUTE PROCEDURE and the like return at most one row.
                m_handle->execute(&status, tra, m_inMeta.get(), m_inBuffer.data(),
                    m_outputs.empty() ? nullptr : m_outMeta.get(), m_outputs.empty() ? nullptr : m_outBuffer.data());
                if (!m_outputs.empty()) {
                    decodeRow(row, tra);
                    sink.row(row);
                }
                return;
            }
            FbRef<Firebird::IResultSet> cursor(
                m_handle->openCursor(&status, tra, m_inMeta.get(), m_inBuffer.data(), m_outMeta.get(), 0));
            // Each row is decoded and handed over before the next fetch overwrites the buffer.
            while (cursor->fetchNext(&status, m_outBuffer.data()) == Firebird::IStatus::RESULT_OK) {
                decodeRow(row, tra);
                sink.row(row);
            }
            // Closed explicitly so that an error in closing is reported like one in fetching. A
            // successful close releases the cursor, hence forget() and not a second release.
            cursor->close(&status);
            cursor.forget();
        } catch (const Firebird::FbException& e) {
            throw DbError::from(e, m_sql);
        }
    });
}

} // namespace db
