// Oracle semantics of the front end, one case a row: a statement with its bind values, and the
// columns and rows it must give or the error it must fail with. The statements run on the test
// schema of OracleFixture (table TST.T: ID, NAME, AMOUNT, D; TST.U: T_ID, KIND, QTY; TST.W: KIND,
// LABEL), with SYSDATE fixed at 15 March 2026 10:30 (day 46096.4375). Dates show as day numbers.

#include "FunctionGuard.h"
#include "OracleFixture.h"

#include "core/Errors.h"

#include <sqlite3.h>
#include <stdexcept>

#include <QThread>
#include <QtTest>

using namespace qelta::plantdb;
using namespace qelta::plantdb::test;

// Drives the Oracle front end from tables of statements and compares what comes back. A slot
// ending in _data lays out the rows, and the slot of the same name fetches one row, runs it
// through OracleFixture or compiles it with compileOracle, and checks the outcome. The two large
// tables, cases and sequences, share addColumns, addRows and check; the nesting, view and grouping
// tests lay out columns of their own, because they also look at the compiled text or at the column
// of a refusal. State lasts no longer than the fixture a test function creates, so rows do not
// depend on each other.
class TestOracleSql : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: select_data fills the table once, then select is called for
    // each row of it. Renaming one of a pair without the other leaves the test with no data to
    // fetch.
    void select_data();
    void select();
    void deepNesting_data();
    void deepNesting();
    // Has no _data partner: it walks the cases table itself, as its variants are made from the
    // statements at run time.
    void everyTokenDroppedFailsCleanly();
    // Separate from select because these statements change data or session state, so a later
    // statement of the same row has to look at what the earlier ones did.
    void statements_data();
    void statements();
    void functionFailures_data();
    void functionFailures();
    void routineViewsUnmerged_data();
    void routineViewsUnmerged();
    void groupsInHashTable_data();
    void groupsInHashTable();
    void nestedGroupedViewsStayLinear();
};

namespace {

// sql | binds ("a;b", "~" for a NULL, "#n" for the number n, "@DD/MM/YYYY[ HH:MM:SS]" a date) | NLS
// ("br" for decimal comma) | expected columns (empty: not checked) | expected rows | expected error
// (a part of it)
const char* const cases[][6] = {
    // result column names and types
    {"select id, name as \"Nome\", amount total from tst.t where id = 1", "", "",
     "ID:Float,Nome:String,TOTAL:Float", "1|Alpha|10.5", ""},
    {"select nvl( amount , 0 ) , id+1 from tst.t where id=1", "", "",
     "NVL(AMOUNT,0):Float,ID+1:Float", "10.5|2", ""},
    {"select * from qelta_ven.linha where sequencial_linha = 1", "", "",
     "SEQUENCIAL_LINHA:Float,CODIGO_LINHA:String,DESCRICAO:String", "1|10|Bovinos", ""},
    {"select l.*, 1 one from qelta_ven.linha l where l.sequencial_linha = 2", "", "",
     "SEQUENCIAL_LINHA:Float,CODIGO_LINHA:String,DESCRICAO:String,ONE:Float", "2|20|Suínos|1", ""},
    {"select * from (select id, name from tst.t) where id = 2", "", "", "ID:Float,NAME:String",
     "2|Beta", ""},
    {"SELECT SYSDATE \"Data\" FROM DUAL", "", "", "Data:DateTime", "46096.4375", ""},
    {"select user usuario from dual", "", "", "USUARIO:String", "QELTA_TESTE", ""},
    {"select ? from dual", "#5", "", ":1:Float", "5", ""},
    {"select ? x from dual", "hello", "", "X:String", "hello", ""},
    // an empty bound text is NULL everywhere
    {"select nvl(?, 'null'), case when ? is null then 'null' end from dual", ";", "", "",
     "null|null", ""},
    {"select 'ab' from dual", "", "", "'AB':String", "ab", ""},
    {"select 'a b' || \"Código\" from (select 1 \"Código\" from dual)", "", "",
     "'AB'||\"Código\":String", "a b1", ""},
    {"select t.id \"id\", d from tst.t t where id = 1", "", "", "id:Float,D:DateTime", "1|46032",
     ""},
    {"select x.d from (select d from tst.t union all select sysdate from dual) x where x.d > "
     "sysdate - 1",
     "", "", "D:DateTime", "46096.4375", ""},
    {"select x.d from (select d from tst.t union all select sysdate from dual) x where x.d > 46095",
     "", "", "", "", "ORA-00932: inconsistent datatypes: expected DATE got NUMBER"},
    {"select nvl(d, sysdate) a, case when id = 1 then d end b, decode(id, 1, d) c from tst.t where "
     "id = 1",
     "", "", "A:DateTime,B:DateTime,C:DateTime", "46032|46032|46032", ""},
    {"select logotipo, razao_social || '' r from qelta_fis.empresa where codigo_empresa = 1", "",
     "", "LOGOTIPO:Blob,R:String", "NULL|Frigorífico Ação", ""},
    {"select logotipo || 'x' from qelta_fis.empresa", "", "", "", "",
     "ORA-00932: inconsistent datatypes: expected CHAR got BLOB"},
    // DUAL
    {"select * from dual", "", "", "DUMMY:String", "X", ""},
    {"select dummy, t.id from dual, tst.t t where t.id = 1", "", "", "", "X|1", ""},
    // the empty text is NULL; || skips NULLs
    {"select 'a' || null || 'b' from dual", "", "", "", "ab", ""},
    {"select null || '' x from dual", "", "", "X:String", "NULL", ""},
    {"select id || '-' || amount from tst.t where id = 1", "", "", "", "1-10.5", ""},
    {"select id || '-' || amount from tst.t where id = 1", "", "br", "", "1-10,5", ""},
    {"select count(*) from tst.t where name = ''", "", "", "", "0", ""},
    {"select nvl('', 'vazio') from dual", "", "", "", "vazio", ""},
    {"select 0.5 || '' from dual", "", "", "", ".5", ""},
    // implicit conversions
    {"select name from tst.t where id = '2'", "", "", "", "Beta", ""},
    {"select name from tst.t where id = 'x'", "", "", "", "", "ORA-01722: invalid number"},
    {"select name from tst.t where id = ?", "2", "", "", "Beta", ""},
    {"select name from tst.t where amount = ?", "10,5", "br", "", "Alpha", ""},
    {"select name from tst.t where amount = ?", "10.5", "br", "", "", "ORA-01722: invalid number"},
    {"select name from tst.t where d = ?", "10/01/2026", "br", "", "Alpha", ""},
    {"select name from tst.t where d = ?", "10-JAN-26", "", "", "Alpha", ""},
    {"select 1 from tst.t where d = 5", "", "", "", "",
     "ORA-00932: inconsistent datatypes: expected DATE got NUMBER"},
    {"select descricao from qelta_mat.especie where codigo_especie = 12", "", "", "", "",
     "ORA-01722: invalid number"},
    {"select descricao from qelta_mat.especie where codigo_especie = '12'", "", "", "",
     "Transferência", ""},
    {"select '5' + 1, '2,5' * 2 from dual", "", "br", "", "6|5", ""},
    // arithmetic, dates as day numbers
    {"select 7/2 from dual", "", "", "", "3.5", ""},
    {"select 1/0 from dual", "", "", "", "", "ORA-01476: divisor is equal to zero"},
    {"select amount / (id - 1) from tst.t where id = 1", "", "", "", "",
     "ORA-01476: divisor is equal to zero"},
    {"select d - to_date('01/01/2026', 'DD/MM/YYYY') from tst.t where id = 1", "", "", "", "9", ""},
    {"select to_char(d + 1.5, 'DD/MM/YYYY HH24:MI:SS') from tst.t where id = 1", "", "", "",
     "11/01/2026 12:00:00", ""},
    {"select d + d from tst.t", "", "", "", "", "ORA-00975: date + date not allowed"},
    {"select d + 1 x, d - d y, sysdate - 0.5 z from tst.t where id = 1", "", "",
     "X:DateTime,Y:Float,Z:DateTime", "46033|0|46095.9375", ""},
    {"select (trunc(sysdate) - trunc(d)) from tst.t where id = 2", "", "", "", "63", ""},
    {"select -amount, 2 * (1 + 2) from tst.t where id = 1", "", "", "", "-10.5|6", ""},
    // NVL, DECODE, CASE
    {"select nvl(amount, 0) from tst.t order by id", "", "", "", "10.5;0;4;7", ""},
    {"select decode(amount, null, 'none', 'some') from tst.t order by id", "", "", "",
     "some;none;some;some", ""},
    {"select decode(id, 1, 'one', 2, 'two', 'many') from tst.t order by id", "", "", "",
     "one;two;many;many", ""},
    {"select decode(id, 1, 'one') from tst.t where id = 2", "", "", "", "NULL", ""},
    {"select decode(?, 0, 'all', 'one') from dual", "0", "", "", "all", ""},
    {"select decode(id, '1', 'one', 'other') from tst.t where id = 1", "", "", "", "one", ""},
    {"select decode(amount, '10,5', 'text match', 'no') from tst.t where id = 1", "", "br", "",
     "text match", ""},
    {"select decode('x', 1, 'one', 'other') from dual", "", "", "", "",
     "ORA-01722: invalid number"},
    {"select decode(d, 1, 'one') from tst.t", "", "", "", "",
     "ORA-00932: inconsistent datatypes: expected NUMBER got DATE"},
    {"select decode(name, null, 'x', 'Beta', 'b') from tst.t order by id", "", "", "",
     "NULL;b;NULL;x", ""},
    {"select case when amount > 5 then 'big' when amount is null then 'none' else 'small' end from "
     "tst.t order by id",
     "", "", "", "big;none;small;big", ""},
    {"select case id when 1 then 'one' when 2 then 'two' end from tst.t order by id", "", "", "",
     "one;two;NULL;NULL", ""},
    {"select case name when null then 'null' else 'other' end from tst.t where id = 4", "", "", "",
     "other", ""},
    {"select case when id = 1 then 1 else 'x' end from tst.t", "", "", "", "",
     "ORA-00932: inconsistent datatypes: expected NUMBER got CHAR"},
    // TO_CHAR, TO_NUMBER, TO_DATE, TRUNC
    {"select to_char(5, '09'), to_char(12, '09') from dual", "", "", "", " 05| 12", ""},
    {"select '(' || to_char(1, '09') || ') - X' from dual", "", "", "", "( 01) - X", ""},
    {"select to_char(1234.5, 'FM999G990D00') from dual", "", "", "", "1,234.50", ""},
    {"select to_char(1234.5, 'FM999G990D00') from dual", "", "br", "", "1.234,50", ""},
    {"select to_char(0.5), to_char(-0.25), to_char(100) from dual", "", "", "", ".5|-.25|100", ""},
    {"select to_char(12345, '999') from dual", "", "", "", "####", ""},
    {"select to_char(-1.5, '990D99'), to_char(0.5, '999D99') from dual", "", "", "",
     "  -1.50|    .50", ""},
    {"select to_char(d, 'DD/MM/YYYY'), to_char(d, 'fmDD Month YYYY') from tst.t where id = 1", "",
     "", "", "10/01/2026|10 January 2026", ""},
    {"select to_char(sysdate, 'HH24:MI:SS'), to_char(sysdate, 'HH:MI AM') from dual", "", "", "",
     "10:30:00|10:30 AM", ""},
    {"select to_char(d) from tst.t where id = 1", "", "", "", "10-JAN-26", ""},
    {"select to_char(d) from tst.t where id = 1", "", "br", "", "10/01/2026", ""},
    {"select to_char('abc') from dual", "", "", "", "abc", ""},
    {"select to_number('12,5') from dual", "", "br", "", "12.5", ""},
    {"select to_number('12,5') from dual", "", "", "", "", "ORA-01722: invalid number"},
    {"select to_number('1.234,5', '9G999D9') from dual", "", "br", "", "1234.5", ""},
    {"select to_date('15/03/2026 10:30:00', 'DD/MM/YYYY HH24:MI:SS') from dual", "", "", "",
     "46096.4375", ""},
    {"select to_date('31/02/2026', 'DD/MM/YYYY') from dual", "", "", "", "",
     "ORA-01839: date not valid for month specified"},
    {"select to_date('32/01/2026', 'DD/MM/YYYY') from dual", "", "", "", "",
     "ORA-01847: day of month must be between 1 and last day of month"},
    {"select to_date('15/03/2026x', 'DD/MM/YYYY') from dual", "", "", "", "",
     "ORA-01830: date format picture ends before converting entire input string"},
    {"select to_date('1/3/26', 'DD/MM/RR') from dual", "", "", "", "46082", ""},
    {"select trunc(to_date('15/03/2026 10:30', 'DD/MM/YYYY HH24:MI')) from dual", "", "", "",
     "46096", ""},
    {"select trunc(7.89, 1), trunc(-7.89), trunc(1234, -2) from dual", "", "", "", "7.8|-7|1200",
     ""},
    {"select to_char(trunc(sysdate, 'MM'), 'DD/MM/YYYY'), to_char(trunc(sysdate, 'YYYY'), "
     "'DD/MM/YYYY') from dual",
     "", "", "", "01/03/2026|01/01/2026", ""},
    {"select date '2026-03-15' d, id from tst.t where d < date '2026-01-11'", "", "",
     "D:DateTime,ID:Float", "46096|1", ""},
    {"select date '2026-02-30' from dual", "", "", "", "",
     "ORA-01861: literal does not match format string at line 1, column 8"},
    {"select round(2.5), round(-2.5), round(1.235, 2) from dual", "", "", "", "3|-3|1.24", ""},
    // character functions
    {"select substr('abcdef', 2, 3), substr('abcdef', -2), substr('abc', 5), substr('abc', 0, 1) "
     "from dual",
     "", "", "", "bcd|ef|NULL|a", ""},
    {"select upper('ação é'), lower('ÇÃO') from dual", "", "", "", "AÇÃO É|ção", ""},
    {"select upper(razao_social) from qelta_fis.empresa where codigo_empresa = 1", "", "", "",
     "FRIGORÍFICO AÇÃO", ""},
    {"select length('ação'), instr('banana', 'an', 1, 2), lpad('7', 3, '0'), rtrim('ab  '), "
     "replace('a-b', '-') from dual",
     "", "", "", "4|4|007|ab|ab", ""},
    // texts end at VARCHAR2's 4,000 bytes: LPAD and RPAD are cut there, || and REPLACE fail
    {"select length(lpad('x', 100000000)), length(rpad('ação', 5000, 'é')) from dual", "", "", "",
     "4000|2001", ""},
    {"select lpad('x', 4000) || 'y' from dual", "", "", "", "",
     "ORA-01489: result of string concatenation is too long"},
    {"select replace(rpad('a', 3000, 'a'), 'a', 'bb') from dual", "", "", "", "",
     "ORA-01489: result of string concatenation is too long"},
    // NUMBER's range
    {"select 1e308 * 10 from dual", "", "", "", "", "ORA-01426: numeric overflow"},
    {"select to_char(1e308 * 10) from dual", "", "", "", "", "ORA-01426: numeric overflow"},
    {"select sum(x) from (select 1e308 x from dual union all select 1e308 from dual)", "", "", "",
     "", "ORA-01426: numeric overflow"},
    {"select mod(7, 3), mod(7, 0), greatest(1, 3, 2), least('b', 'a'), coalesce(null, 2) from dual",
     "", "", "", "1|7|3|a|2", ""},
    {"select greatest('10', 9), greatest(10, '9'), least(?, 2) from dual", "10", "", "", "9|10|2",
     ""},
    // aggregates ignore NULLs
    {"select count(amount), count(*), sum(amount), avg(amount), min(name), max(d) from tst.t", "",
     "", "", "3|4|21.5|7.16666666667|Alpha|46040", ""},
    {"select count(distinct kind) from tst.u", "", "", "", "2", ""},
    {"select kind, sum(qty) from tst.u group by kind having sum(qty) > 6 order by kind", "", "", "",
     "Y|13", ""},
    {"select sum(amount) from tst.t where id > 10", "", "", "", "NULL", ""},
    {"select kind, t_id, sum(qty) from tst.u group by kind", "", "", "", "",
     "ORA-00979: not a GROUP BY expression at line 1, column 14"},
    {"select t.id, (select t.id + count(*) from tst.u u where u.t_id = t.id) from tst.t t where "
     "t.id < 3 order by 1",
     "", "", "", "1|3;2|3", ""},
    {"select id, count(*) from tst.t", "", "", "", "",
     "ORA-00937: not a single-group group function at line 1, column 8"},
    {"select kind || '!' k, count(*) n, ? p from tst.u u group by u.kind order by k, count(*) desc",
     "x", "", "", "X!|2|x;Y!|2|x", ""},
    {"select kind from tst.u group by kind order by qty", "", "", "", "",
     "ORA-00979: not a GROUP BY expression at line 1, column 47"},
    {"select u.kind, (select count(*) from tst.w) w from tst.u u group by u.kind having max(qty) > "
     "5 order by 1",
     "", "", "", "Y|1", ""},
    // predicates
    {"select id from tst.t where amount between 4 and 7 order by id", "", "", "", "3;4", ""},
    {"select id from tst.t where id not between 2 and 3 order by id", "", "", "", "1;4", ""},
    {"select id from tst.t where id in (1, '3') order by id", "", "", "", "1;3", ""},
    {"select id from tst.t where id in (select t_id from tst.u where kind = 'Y') order by id", "",
     "", "", "1;2", ""},
    {"select id from tst.t where id not in (select t_id from tst.u) order by id", "", "", "", "3;4",
     ""},
    {"select especie from (select '1' especie from dual) where especie in (select codigo_especie "
     "from qelta_mat.especie)",
     "", "", "", "1", ""},
    {"select descricao from qelta_mat.especie where 12 in (select codigo_especie from "
     "qelta_mat.especie where codigo_especie <> 'A')",
     "", "", "", "Entrada;Transferência;Ajuste", ""},
    {"select name from tst.t where name like 'a%'", "", "", "", "alpha", ""},
    {"select name from tst.t where name like 'A%'", "", "", "", "Alpha", ""},
    {"select name from tst.t where name like '_eta'", "", "", "", "Beta", ""},
    {"select name from tst.t where name not like '%a' order by id", "", "", "", "", ""},
    {"select name from tst.t where name like ? order by id", "%ph%", "", "", "Alpha;alpha", ""},
    {"select id from tst.t where id like '1%'", "", "", "", "1", ""},
    {"select id from tst.t t where exists (select 1 from tst.u u where u.t_id = t.id and u.kind = "
     "'X')",
     "", "", "", "1", ""},
    {"select id from tst.t t where not exists (select 1 from tst.u u where u.t_id = t.id) order by "
     "id",
     "", "", "", "3;4", ""},
    {"select id from tst.t where name is null", "", "", "", "4", ""},
    {"select id from tst.t where amount is not null and not (id = 1) order by id", "", "", "",
     "3;4", ""},
    // ordering: NULLs last ascending, first descending; by alias, quoted name, position, expression
    {"select id from tst.t order by amount", "", "", "", "3;4;1;2", ""},
    {"select id from tst.t order by amount desc", "", "", "", "2;1;4;3", ""},
    {"select id, amount valor from tst.t order by valor desc nulls last", "", "", "",
     "1|10.5;4|7;3|4;2|NULL", ""},
    {"select id \"Código\", name from tst.t order by \"Código\" desc", "", "", "",
     "4|NULL;3|alpha;2|Beta;1|Alpha", ""},
    {"select id, name from tst.t order by 2, 1", "", "", "", "1|Alpha;2|Beta;3|alpha;4|NULL", ""},
    {"select id from tst.t order by nvl(amount, 100) - id", "", "", "", "3;4;1;2", ""},
    {"select id, nvl(amount, 0) * 2 dobro from tst.t order by dobro - id desc", "", "", "",
     "1|21;4|14;3|8;2|0", ""},
    {"select id from tst.t order by 3", "", "", "", "",
     "ORA-01785: ORDER BY item must be the number of a SELECT-list expression"},
    {"select a.id from tst.t a order by a.name", "", "", "", "1;2;3;4", ""},
    // UNION ALL
    {"select id \"Id\", name from tst.t where id = 1 union all select 9, 'nove' from dual", "", "",
     "Id:Float,NAME:String", "1|Alpha;9|nove", ""},
    {"select id, name x from tst.t where id < 3 union all select 0, ' <Todas>' from dual order by "
     "x",
     "", "", "", "0| <Todas>;1|Alpha;2|Beta", ""},
    {"select id from tst.t union all select 1, 2 from dual", "", "", "", "",
     "ORA-01789: query block has incorrect number of result columns"},
    {"select (select name from tst.t where id = ? union all select 'todas' from dual where ? = 0) "
     "x from dual",
     "2;2", "", "X:String", "Beta", ""},
    {"select (select name from tst.t where id = ? union all select 'todas' from dual where ? = 0) "
     "x from dual",
     "0;0", "", "X:String", "todas", ""},
    {"select (select kind from tst.u where t_id = 1) from dual", "", "", "", "",
     "ORA-01427: single-row subquery returns more than one row"},
    {"select t.id, (select max(qty) from tst.u u where u.t_id = t.id) q, (select kind from tst.u u "
     "where u.t_id = t.id) k "
     "from tst.t t where t.id > 1 order by t.id",
     "", "", "", "2|7|Y;3|NULL|NULL;4|NULL|NULL", ""},
    {"select id from tst.t where id < 3 union select id from tst.t where id > 1 minus select 3 "
     "from dual order by 1",
     "", "", "", "1;2;4", ""},
    // ROWNUM as a row limit
    {"select id from tst.t where rownum <= 2 and id > 1", "", "", "", "2;3", ""},
    {"select id from tst.t where 3 > rownum", "", "", "", "1;2", ""},
    {"select id from tst.t where rownum = 1", "", "", "", "1", ""},
    {"select (select kind from tst.u where t_id = 1 and rownum = 1) from dual", "", "", "", "X",
     ""},
    {"select id from tst.t where rownum <= ?", "1", "", "", "1", ""},
    {"select id from tst.t where rownum <= 2 order by id desc", "", "", "", "",
     "unsupported SQL: ROWNUM with ORDER BY, GROUP BY, DISTINCT, aggregates or set operations at "
     "line 1, column 35"},
    {"select count(*) from tst.t where rownum <= 2", "", "", "", "2", ""},
    {"select count(*) from tst.t, tst.u where rownum <= 2", "", "", "", "",
     "unsupported SQL: ROWNUM with ORDER BY, GROUP BY, DISTINCT, aggregates or set operations"},
    {"select max(count(*)), sum(qty) from tst.u group by kind", "", "", "", "",
     "ORA-00937: not a single-group group function at line 1, column 23"},
    {"select rownum from tst.t", "", "", "", "",
     "unsupported SQL: ROWNUM outside \"WHERE ROWNUM <= n\" at line 1, column 8"},
    {"select id from tst.t where rownum > 1", "", "", "", "", "unsupported SQL: ROWNUM >"},
    // ANSI joins
    {"select t.id, u.kind from tst.t t join tst.u u on u.t_id = t.id where u.qty > 5 order by 1, 2",
     "", "", "", "1|Y;2|Y", ""},
    {"select t.id, u.kind from tst.t t left outer join tst.u u on u.t_id = t.id and u.kind = 'X' "
     "order by 1",
     "", "", "", "1|X;2|NULL;3|NULL;4|NULL", ""},
    {"select count(*) from tst.t cross join tst.w inner join tst.t2 on t2.id = t.id", "", "", "",
     "1", ""},
    // NUMBER arithmetic on the decimal values: sums, comparisons, rounding
    {"select sum(x), case when sum(x) = 1 then 'one' end from (select 0.1 x from dual union all "
     "select 0.1 x from dual union all select 0.1 x from dual union all select 0.1 x from dual "
     "union all select 0.1 x from dual union all select 0.1 x from dual union all select 0.1 x "
     "from dual union all select 0.1 x from dual union all select 0.1 x from dual union all select "
     "0.1 x from dual)",
     "", "", "", "1|one", ""},
    {"select case when 0.1 + 0.2 = 0.3 then 'equal' else 'differ' end, to_char(0.1 * 3), 1 / 3 * 3 "
     "from dual",
     "", "", "", "equal|.3|1", ""},
    {"select round(1.005, 2), trunc(1.15 * 100), to_char(2.675, 'FM990D00') from dual", "", "br",
     "", "1.01|115|2,68", ""},
    {"select floor(1.15 * 100), ceil(0.1 * 3 * 10), mod(0.3, 0.1), round(-2.675, 2), "
     "trunc(-1.15 * 100) from dual",
     "", "", "", "115|3|0|-2.68|-115", ""},
    // bound dates are DATEs everywhere
    {"select ?, ? + 1, trunc(?) from dual",
     "@15/03/2026 10:30:00;@15/03/2026 10:30:00;@15/03/2026 10:30:00", "",
     ":1:DateTime,:2+1:DateTime,TRUNC(:3):DateTime", "46096.4375|46097.4375|46096", ""},
    {"select count(*) from tst.t where d between ? and ? + 1", "@10/01/2026;@10/01/2026", "", "",
     "1", ""},
    {"select d - ?, to_char(? - 1 / 24, 'HH24:MI') from tst.t where id = 2",
     "@10/01/2026;@15/03/2026 10:30:00", "", "", "1.5|09:30", ""},
    {"select decode(?, d, 'same', 'other'), nvl(?, d), greatest(?, d) from tst.t where id = 1",
     "@10/01/2026;@10/01/2026;@09/01/2026", "", "", "same|46032|46032", ""},
    {"select 1 from dual where to_date('15/03/2026', 'DD/MM/YYYY') < ? + 1", "@15/03/2026", "", "",
     "1", ""},
    // built-ins
    {"select nullif(1, 1), nullif('a', 'b'), translate('a-b.c', '-.', '_'), concat('a', 1) from "
     "dual",
     "", "", "", "NULL|a|a_bc|a1", ""},
    {"select trim(leading '0' from '0012'), trim(trailing 'x' from 'axx'), trim(both ' ' from ' a "
     "'), trim('  b ') from dual",
     "", "", "", "12|a|a|b", ""},
    {"select trim('ab' from 'abc') from dual", "", "", "", "",
     "ORA-30001: trim set should have only one character"},
    {"select extract(year from d), extract(month from d), extract(day from d) from tst.t where id "
     "= 1",
     "", "", "", "2026|1|10", ""},
    {"select extract(hour from sysdate) from dual", "", "", "", "",
     "ORA-30076: invalid extract field for extract source"},
    {"select cast('12,345' as number(5, 2)), cast(12345.678 as varchar2(10)), cast('15/03/2026' "
     "as date) from dual",
     "", "br", "", "12.35|12345,678|46096", ""},
    {"select cast(123.4 as number(3, 1)) from dual", "", "", "", "",
     "ORA-01438: value larger than specified precision allowed for this column"},
    {"select cast('abcdef' as varchar2(3)) from dual", "", "", "", "",
     "ORA-25137: Data value out of range"},
    {"select to_char(round(to_date('15/03/2026 12:00', 'DD/MM/YYYY HH24:MI')), 'DD/MM'), "
     "to_char(round(date '2026-03-16', 'MM'), 'DD/MM'), to_char(round(date '2026-07-01', 'YYYY'), "
     "'DD/MM/YYYY') from dual",
     "", "", "", "16/03|01/04|01/01/2027", ""},
    {"select to_char(trunc(sysdate, 'IW'), 'DD/MM'), to_char(trunc(sysdate, 'Q'), 'DD/MM'), "
     "to_char(trunc(sysdate, 'HH24'), 'HH24:MI'), to_char(trunc(sysdate, 'MI'), 'HH24:MI') from "
     "dual",
     "", "", "", "09/03|01/01|10:00|10:30", ""},
    {"select to_char(sysdate, 'Q'), to_char(sysdate, 'DDD'), to_char(sysdate, 'IW') from dual", "",
     "", "", "1|074|11", ""},
    {"select power(2, 10), sqrt(16), exp(0), ln(1), log(10, 1000), bitand(6, 3) from dual", "", "",
     "", "1024|4|1|0|3|2", ""},
    {"select sqrt(-1) from dual", "", "", "", "", "ORA-01428: argument '-1' is out of range"},
    {"select listagg(kind, ',') within group (order by kind desc) from tst.u", "", "", "",
     "Y,Y,X,X", ""},
    {"select t_id, listagg(qty, '-') within group (order by qty) from tst.u group by t_id order by "
     "t_id",
     "", "", "", "1|5-6;2|7;9|1", ""},
    {"select max(count(*)), min(sum(qty)) from tst.u group by kind", "", "", "", "2|6", ""},
    {"select id from tst.t where id = any (select t_id from tst.u) order by id", "", "", "", "1;2",
     ""},
    {"select id from tst.t where id > all (select t_id from tst.u where t_id < 9) order by id", "",
     "", "", "3;4", ""},
    {"select count(*) from tst.u where kind = 'Y' and rownum = 1", "", "", "", "1", ""},
    {"with k as (select kind, count(*) n from tst.u group by kind) select kind, n from k order by "
     "kind",
     "", "", "", "X|2;Y|2", ""},
    {"select * from (with a as (select 1 x from dual) select x from a), (with a (v) as (select 2 "
     "from dual) select v from a)",
     "", "", "X:Float,V:Float", "1|2", ""},
    {"select id, row_number() over (order by id desc) rn, rank() over (order by nvl(amount, 0)) r "
     "from tst.t order by id",
     "", "", "", "1|4|4;2|3|1;3|2|2;4|1|3", ""},
    {"select t_id, qty, sum(qty) over (partition by t_id order by qty), lag(qty) over (order by "
     "t_id, qty), lead(qty, 1, 0) over (order by t_id, qty), dense_rank() over (order by kind) "
     "from tst.u order by t_id, qty",
     "", "", "", "1|5|5|NULL|6|1;1|6|11|5|7|2;2|7|7|6|1|2;9|1|1|7|0|1", ""},
    {"select qty, sum(qty) over (order by qty rows between 1 preceding and current row) from tst.u "
     "order by qty",
     "", "", "", "1|1;5|6;6|11;7|13", ""},
    {"select kind, sum(qty) from tst.u group by rollup(kind) order by 1", "", "", "",
     "X|6;Y|13;NULL|19", ""},
    {"select rank() from tst.t", "", "", "", "",
     "ORA-30484: missing OVER clause for this analytic function"},
    // Oracle's errors where SQLite would say something else
    {"select id from tst.t union select name from tst.t", "", "", "", "",
     "ORA-01790: expression must have same datatype as corresponding expression at line 1, column "
     "35"},
    {"select 1 from tst.t union all select d from tst.t", "", "", "", "",
     "ORA-01790: expression must have same datatype as corresponding expression"},
    {"select id from tst.t where count(*) > 1", "", "", "", "",
     "ORA-00934: group function is not allowed here at line 1, column 28"},
    // Oracle (+) outer joins
    {"select t.id, u.kind from tst.t t, tst.u u where t.id = u.t_id(+) order by t.id, u.kind", "",
     "", "", "1|X;1|Y;2|Y;3|NULL;4|NULL", ""},
    {"select t.id, u.qty from tst.t t, tst.u u where u.t_id (+) = t.id and u.kind(+) = 'X' order "
     "by t.id",
     "", "", "", "1|5;2|NULL;3|NULL;4|NULL", ""},
    {"select t.id, u.qty from tst.t t, tst.u u where t.id = u.t_id(+) and u.kind = 'X'", "", "", "",
     "1|5", ""},
    {"select t.id, w.label from tst.t t, tst.u u, tst.w w where t.id = u.t_id(+) and u.kind = "
     "w.kind(+) order by t.id, w.label",
     "", "", "", "1|Xis;1|NULL;2|NULL;3|NULL;4|NULL", ""},
    {"select t.id, w.label from tst.w w, tst.u u, tst.t t where u.kind = w.kind(+) and t.id = "
     "u.t_id(+) and t.id < 3 "
     "order by t.id, w.label",
     "", "", "", "1|Xis;1|NULL;2|NULL", ""},
    {"select count(*) from tst.t t, tst.u u where t.id = u.t_id(+) and nvl(u.qty, 0) = 0", "", "",
     "", "2", ""},
    {"select t.id from tst.t t, tst.u u where t.id = u.t_id(+) or u.kind(+) = 'X'", "", "", "", "",
     "ORA-01719: outer join operator (+) not allowed in operand of OR or IN"},
    {"select t.id from tst.t t, tst.u u where t.id(+) = u.t_id and u.t_id(+) = t.id", "", "", "",
     "", "ORA-01416: two tables cannot be outer-joined to each other"},
    {"select u.kind(+) from tst.u u", "", "", "", "",
     "ORA-30563: outer join operator (+) is not allowed here"},
    {"select 1 from tst.t t, tst.u u, tst.w w where u.kind(+) = w.kind(+)", "", "", "", "",
     "ORA-01468: a predicate may reference only one outer-joined table"},
    {"select t.id from tst.t t, tst.u u where u.t_id(+) in (1, 2)", "", "", "", "",
     "ORA-01719: outer join operator (+) not allowed in operand of OR or IN"},
    // names: schema-qualified in any case, table name as qualifier, routines with and without ()
    {"select Qelta_Ven.Linha.Descricao from qelta_ven.LINHA where sequencial_linha = 1", "", "", "",
     "Bovinos", ""},
    {"select empresa.razao_social from qelta_fis.empresa where empresa.codigo_empresa = 2", "", "",
     "", "Beta Carnes", ""},
    {"select qelta.pkg_qelta.get_empresa, QELTA.PKG_QELTA.Get_Empresa() e from dual", "", "",
     "GET_EMPRESA:Float,E:Float", "1|1", ""},
    {"select qelta.pkg_erro.mensagem_erro(:1) mensagem from dual", "", "", "", "",
     "ORA-00911: invalid character \":\""},
    {"select qelta.pkg_erro.mensagem_erro(?) mensagem from dual", "ORA-00942", "",
     "MENSAGEM:String", "Erro: ORA-00942", ""},
    {"select rowid, id from tst.t where id = 2", "", "", "ROWID:String,ID:Float", "2|2", ""},
    {"select t.rowid from tst.t t, tst.u u where t.id = u.t_id and u.qty = 7", "", "", "", "2", ""},
    // errors name what and where
    {"select * from nothere", "", "", "", "",
     "ORA-00942: table or view does not exist at line 1, column 15"},
    {"select nope from tst.t", "", "", "", "",
     "ORA-00904: \"NOPE\": invalid identifier at line 1, column 8"},
    {"select t.nope from tst.t t", "", "", "", "",
     "ORA-00904: \"T\".\"NOPE\": invalid identifier at line 1, column 8"},
    {"select id from tst.t where", "", "", "", "",
     "ORA-00936: missing expression: found end of statement at line 1, column 27"},
    {"select id,\n  name\n from tst.t wher id = 1", "", "", "", "",
     "ORA-00933: SQL command not properly ended: found \"id\" at line 3, column 18"},
    {"select id from tst.t connect by prior id = id", "", "", "", "",
     "unsupported SQL: hierarchical query at line 1, column 22"},
    {"select id from tst.t t right join tst.u u on u.t_id = t.id", "", "", "", "",
     "unsupported SQL: RIGHT JOIN at line 1, column 24"},
    {"select t.id, u.kind from tst.t t, tst.u u where t.id = u.t_id(+) and t.id in (select t_id "
     "from tst.u x join tst.w w on w.kind = x.kind)",
     "", "", "", "1|X;1|Y", ""},
    {"select t.id from tst.t t join tst.u u on u.t_id = t.id where u.kind(+) = 'X'", "", "", "", "",
     "ORA-25156: old style outer join (+) cannot be used with ANSI joins"},
    {"select id from tst.t, tst.t2", "", "", "", "",
     "ORA-00918: column ambiguously defined at line 1, column 8"},
    {"select id @ 2 from tst.t", "", "", "", "",
     "ORA-00911: invalid character \"@\" at line 1, column 11"},
    {"select 'abc from dual", "", "", "", "",
     "ORA-01756: quoted string not properly terminated at line 1, column 8"},
    {"select id from tst.t /* open", "", "", "", "",
     "ORA-01742: comment not terminated properly at line 1, column 22"},
    {"select qelta.permissao_empresa(1, 2) from dual", "", "", "", "",
     "ORA-06553: PLS-306: wrong number or types of arguments in call to 'PERMISSAO_EMPRESA'"},
    {"select nvl(1) from dual", "", "", "", "", "ORA-00909: invalid number of arguments"},
    {"select (select id, name from tst.t) from dual", "", "", "", "", "ORA-00913: too many values"},
    {"select id from tst.t where id = (select id from tst.t where id = 1", "", "", "", "",
     "ORA-00907: missing right parenthesis: found end of statement"},
    {"select count(*) from qelta.v_posicao_etiqueta v where v.rowid = 1", "", "", "", "",
     "ORA-01446"},
    {"", "", "", "", "", "ORA-00900: invalid SQL statement"},
    {"select -- only a comment", "", "", "", "",
     "ORA-00936: missing expression: found end of statement"},
    // comments anywhere, line breaks, trailing blanks, placeholders in comments
    {"select /* a */ id -- b\n , /*c*/ name /* d */ from /* e */ tst.t where -- f\n id = 1   \n",
     "", "", "ID:Float,NAME:String", "1|Alpha", ""},
    {"select id from tst.t where id = ? /* ? */ and amount = ?", "1;x;10.5", "", "", "1", ""},
    {"select id from tst.t where id = ? -- ?\n and amount > ?", "1;10", "", "", "1", ""},
    {"select ? a, ? b from dual", "1", "", "", "",
     "ORA-01008: not all variables bound at line 1, column 13"},
    {"select ? a, ? b, ? a2 from dual", "1;2;3", "", "A:String,B:String,A2:String", "1|2|3", ""},
};

// Turns the binds cell of a table row into the values to bind, in the order of the placeholders.
// Parts are split at semicolons, so a value cannot contain one itself. For example "#1;12,5" gives
// the number 1 and the text "12,5", which the front end then has to convert under the row's NLS
// settings.
QVariantList bindsOf(const QString& text) {
    QVariantList out;
    // An empty cell means no binds at all, not one empty text. Splitting it would give one empty
    // part and so one bind too many for statements without placeholders. A cell of ";" gives two
    // empty texts, and "#1;" a number and an empty text.
    if (text.isEmpty())
        return out;
    for (const QString& part : text.split(u';')) {
        // The first character picks the type and whatever has no mark stays text: "5" is bound as
        // text, "#5" as a number. A date is read with a time when the part is longer than 11
        // characters, which is the mark plus the ten of dd/MM/yyyy; "@10/01/2026" has exactly 11
        // and so is read as a date alone.
        if (part == QLatin1String("~"))
            out << QVariant();
        else if (part.startsWith(u'#'))
            out << QVariant(part.mid(1).toDouble());
        else if (part.startsWith(u'@'))
            out << QVariant(QDateTime::fromString(
                part.mid(1), part.size() > 11 ? QStringLiteral("dd/MM/yyyy HH:mm:ss")
                                              : QStringLiteral("dd/MM/yyyy")));
        else
            out << QVariant(part);
    }
    return out;
}

// Statement sequences: the statements run in order on one connection; the last one's result
// (or the first error) is compared. Statements are separated by "\n;;\n".
const char* const sequences[][6] = {
    {"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , \nNUMERO ) \nVALUES ( ? , ? )\n;;\nselect numero "
     "from qelta.clausula_in where chave = 1",
     "#1;12,5", "br", "", "12.5", ""},
    {"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , \nDATA )\nVALUES ( ? , ? )\n;;\nselect data from "
     "qelta.clausula_in where chave = 1",
     "#1;15/03/2026", "br", "DATA:DateTime", "46096", ""},
    {"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , \nDATA )\nVALUES ( ? , ? )\n;;\nselect data from "
     "qelta.clausula_in where chave = 1",
     "#1;15/03/2026 10:30:00", "br", "", "46096.4375", ""},
    {"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( ? , ? )\n;;\nselect "
     "nvl(caracter, 'nulo') from qelta.clausula_in where chave = 1",
     "#1;", "br", "", "nulo", ""},
    {"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( ? , ? )\n;;\nselect caracter "
     "from qelta.clausula_in where chave = 1",
     "#1;#2.5", "br", "", "2,5", ""},
    {"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( ? , ? )", "#1;abc", "br", "", "",
     "ORA-01722: invalid number"},
    {"insert into qelta.clausula_in (chave, numero) values (1)", "", "", "", "",
     "ORA-00947: not enough values"},
    {"insert into qelta.clausula_in (chave) values (1, 2)", "", "", "", "",
     "ORA-00913: too many values"},
    {"insert into qelta.clausula_in (chave, chave) values (1, 2)", "", "", "", "",
     "ORA-00957: duplicate column name"},
    {"insert into qelta.clausula_in (chave, nada) values (1, 2)", "", "", "", "",
     "ORA-00904: \"NADA\": invalid identifier"},
    {"insert into qelta.clausula_in values (3, 1, null, 'x')\n;;\nselect caracter from "
     "qelta.clausula_in where chave = 3",
     "", "", "", "x", ""},
    {"insert into qelta.clausula_in (chave, caracter) select id, name from tst.t where id < 3\n;;\n"
     "select caracter from qelta.clausula_in order by chave",
     "", "", "", "Alpha;Beta", ""},
    {"insert into qelta.clausula_in (chave, numero) select id, '7' from dual, tst.t where id = "
     "1\n;;\n"
     "select numero + 1 from qelta.clausula_in",
     "", "", "", "8", ""},
    {"delete qelta.qelta_session where name like '*BDE*%'\n;;\nselect name from "
     "qelta.qelta_session",
     "", "", "", "OTHER", ""},
    {"DELETE FROM tst.u x WHERE x.kind = 'Y'\n;;\nselect count(*) from tst.u", "", "", "", "2", ""},
    {"update tst.t a set amount = ?, name = upper(a.name) where a.id = 3\n;;\nselect name, amount "
     "from tst.t where id = 3",
     "1,5", "br", "", "ALPHA|1.5", ""},
    {"update tst.t set d = '01/02/2026' where id = 4\n;;\nselect d from tst.t where id = 4", "",
     "br", "", "46054", ""},
    {"BEGIN QELTA.PKG_QELTA.SET_EMPRESA(?); END;\n;;\nselect QELTA.PKG_QELTA.Get_Empresa EMPRESA "
     "from dual",
     "#2", "", "EMPRESA:Float", "2", ""},
    {" begin   \n    qelta_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(?,  \n      ?);  \n "
     "end;  ",
     "#1;#46096", "", "", "NULL", ""},
    {"BEGIN  QELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
     "QELTA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
     "", "", "", "", ""},
    {"BEGIN QELTA.SET_NLS_PARAMETERS; NULL; END;", "", "", "", "NULL", ""},
    {"BEGIN BEGIN QELTA.PKG_QELTA.SET_EMPRESA(3); END; NULL; END;\n;;\nselect "
     "qelta.pkg_qelta.get_empresa from dual",
     "", "", "", "3", ""},
    {"BEGIN QELTA.PKG_QELTA.GET_EMPRESA; END;", "", "", "", "",
     "PLS-00221: 'GET_EMPRESA' is not a procedure or is undefined"},
    {"BEGIN QELTA.NAO_EXISTE(1); END;", "", "", "", "",
     "PLS-00201: identifier 'QELTA.NAO_EXISTE' must be declared"},
    {"BEGIN QELTA.SET_NLS_PARAMETERS END;", "", "", "", "", "PLS-00103"},
    {"SET ROLE QELTA_USER IDENTIFIED BY segredo", "", "", "", "NULL", ""},
    {"set role qelta_user identified by errada", "", "", "", "",
     "ORA-01979: missing or invalid password for role 'QELTA_USER'"},
};

} // namespace

namespace {

// The columns have to stand in the order in which addRows streams its values, and with the same
// types, since Qt Test matches the values of a row to columns by position. The names are what
// QFETCH looks up in select and statements.
void addColumns() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("binds");
    QTest::addColumn<bool>("brazilian");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("error");
}

// Row names by feature: the first word of the case's group comment is not available at run
// time, so rows are named by the feature their statement exercises and a running number.
QString feature(const QString& sql, const QString& error) {
    // The first needle found wins, so the order of this list decides the name. "select nvl(amount,
    // 0) from tst.t order by id" is an "order" row, because "order by" stands before "nvl"; a
    // block with a DELETE in it is a "block" row, because "begin" comes first. Needles are plain
    // substrings, not tokens.
    static const std::pair<const char*, const char*> features[] = {
        {"begin", "block"},
        {"set role", "set-role"},
        {"(+)", "outer-join"},
        {"union", "union"},
        {"minus", "union"},
        {"order by", "order"},
        {"decode", "decode"},
        {"case", "case"},
        {"to_char", "to-char"},
        {"to_date", "to-date"},
        {"to_number", "to-number"},
        {"trunc", "trunc"},
        {"like", "like"},
        {"exists", "exists"},
        {" in (", "in"},
        {"between", "between"},
        {"||", "concat"},
        {"insert", "insert"},
        {"update", "update"},
        {"delete", "delete"},
        {"count(", "aggregate"},
        {"sum(", "aggregate"},
        {"nvl", "nvl"},
        {"/", "arithmetic"},
    };
    // Rows that expect a failure are named "error", except for the two conversion and division
    // errors, which belong to the feature that raises them: "select 1/0 from dual" gets past this
    // test and is named "arithmetic" by its slash.
    if (!error.isEmpty() && !error.startsWith(QLatin1String("ORA-01722")) &&
        !error.startsWith(QLatin1String("ORA-01476")))
        return QStringLiteral("error");
    for (auto [needle, name] : features)
        if (sql.contains(QLatin1String(needle), Qt::CaseInsensitive))
            return QString::fromLatin1(name);
    // Reached by statements with none of the needles, such as a plain select list with a simple
    // WHERE.
    return QStringLiteral("select");
}

// Adds one test row for each entry of a table. The parameter is a pointer to arrays of six texts,
// so cases and sequences can both be passed, with their length given apart because the pointer
// does not carry it.
void addRows(const char* const (*table)[6], int count) {
    // Counts the rows per feature name within this one table. A name not met before starts at
    // zero.
    QHash<QString, int> numbers;
    for (int i = 0; i < count; ++i) {
        const auto& c = table[i];
        QString sql = QString::fromUtf8(c[0]);
        QString name = feature(sql, QString::fromUtf8(c[5]));
        // The number is raised before it is used, so the first row of a feature ends in 1: the
        // first two entries of cases become "select-1" and "nvl-1". An entry put in the middle of
        // a table therefore renumbers the later rows of its feature, which matters to whoever runs
        // a single row by its tag.
        QByteArray tag = QStringLiteral("%1-%2").arg(name).arg(++numbers[name]).toUtf8();
        // The third cell becomes a flag here: exactly "br" asks for the Brazilian settings, and
        // other text, the empty cell included, leaves the fixture's own.
        QTest::newRow(tag.constData())
            << sql << QString::fromUtf8(c[1]) << (qstrcmp(c[2], "br") == 0)
            << QString::fromUtf8(c[3]) << QString::fromUtf8(c[4]) << QString::fromUtf8(c[5]);
    }
}

// Compares a result with the cells of a table row, where "|" parts the values of a row and ";" the
// rows. The Qt Test macros return from this function alone when they fail, so a caller goes on
// with its next line after a mismatch; groupsInHashTable does have checks after this call.
void check(const RunResult& r, const QString& columns, const QString& rows, const QString& error) {
    if (!error.isEmpty()) {
        // A part of the message is enough, so a row may give the bare code, as "PLS-00103" does,
        // or spell out the line and column to pin them down too.
        QVERIFY2(r.error.contains(error),
                 qPrintable(QStringLiteral("expected error \"%1\", got \"%2\" (rows %3)")
                                .arg(error, r.error, r.rows)));
        // Rows and columns are not looked at once an error was expected; their cells are empty in
        // such rows.
        return;
    }
    // Comes before the comparisons so that an unexpected failure is reported with its own message
    // and not as a difference in rows.
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    if (!columns.isEmpty())
        QCOMPARE(r.columns, columns);
    // Compared even when the cell is empty, unlike the columns: an empty cell here states that the
    // statement gives no rows. A row holding one NULL reads "NULL" and is a different result.
    QCOMPARE(r.rows, rows);
}

} // namespace

void TestOracleSql::select_data() {
    addColumns();
    addRows(cases, int(std::size(cases)));
}

void TestOracleSql::select() {
    QFETCH(QString, sql);
    QFETCH(QString, binds);
    QFETCH(bool, brazilian);
    QFETCH(QString, columns);
    QFETCH(QString, rows);
    QFETCH(QString, error);
    // A new fixture for each row of the table, so what one statement does to its session or data
    // cannot reach the next row.
    OracleFixture f;
    // The assignment replaces the settings as a whole, the fixed date among them, so the date has
    // to be set again after it. The comma keeps both steps under the one condition; as two
    // statements without braces the second would run for each row.
    if (brazilian)
        f.nls = NlsSettings::brazilian(), f.nls.fixedSysdate = OracleFixture::today;
    check(f.run(sql, bindsOf(binds)), columns, rows, error);
}

namespace {

// A statement nested in one way: `open` repeated, `inner`, then `close` repeated, in the place
// of %1 in `statement`.
struct Nest {
    // Holds the place %1, which the nested text takes.
    QString statement;
    // May be empty, as in the operator chains, which grow to the right through `close` alone.
    QString open;
    QString inner;
    QString close;

    // Builds the statement `depth` levels deep. For parentheses at(2) gives "select ((1)) x from
    // dual"; for the chain of +, where `open` and `inner` are empty, it gives "select 1 + 1 + 1 x
    // from dual". Depth therefore counts repetitions of the pattern, not the levels the front end
    // counts, which also include the query around it.
    QString at(int depth) const {
        return statement.arg(open.repeated(depth) + inner + close.repeated(depth));
    }
};

// The levels of nesting the front end allows (sql::Nesting::limit).
constexpr int nestingLimit = 128;

// The message for a statement refused at the `occurrence`-th `needle` of its (one-line) text.
QString tooDeepAt(const QString& sql, const QString& needle, int occurrence) {
    // Starting at -1 makes the first search begin at position 0. Each further search begins one
    // past the last hit, so occurrences are counted from 1, and the needle must occur at least
    // that many times.
    qsizetype at = -1;
    for (int k = 0; k < occurrence; ++k)
        at = sql.indexOf(needle, at + 1);
    // Positions count from 0 and columns from 1, hence the added one. In "select - - 1 x from
    // dual" the second "-" is at position 9, so the message names column 10. The line is fixed at
    // 1, which holds for statements without line breaks.
    return QStringLiteral("statement too deeply nested (more than %1 levels) at line 1, column %2")
        .arg(nestingLimit)
        .arg(at + 1);
}

// The stack of the thread the cases run on: 512 KB, as small as threads get on some systems,
// where the frames are those of an optimized build; 4 MB (half the main thread's) where they
// are larger.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr uint smallStack = 4u << 20;
#else
constexpr uint smallStack = 512u << 10;
#endif

// Runs `work` to its end on a thread of its own. The caller's stack cannot be made smaller, so a
// thread is the way to get a known, small one. An exception must not leave `work`, since it could
// not reach the caller from there and would end the process.
template <typename Work> void onSmallStack(Work work) {
    std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
    // Has to come before start: the size is taken when the thread is created by the system and has
    // no effect on one that is running.
    thread->setStackSize(smallStack);
    thread->start();
    // Waiting makes it sound for the work to capture the caller's locals by reference and for the
    // caller to read them afterwards. It also makes sure the thread has finished before the
    // pointer destroys it, as destroying a running QThread ends the process.
    thread->wait();
}

} // namespace

// sql | rows it gives (null: only compiled, as SQLite itself refuses statements nested about a
// hundred parentheses deep) | error (a part of it)
void TestOracleSql::deepNesting_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("error");
    constexpr int limit = nestingLimit;
    // Leaving out `rows` passes a null text, which deepNesting takes as "compile, do not run". An
    // empty text that is not null means something else: run it and expect no rows.
    const auto accepted = [](const char* name, const QString& sql, const QString& rows = {}) {
        QTest::newRow(name) << sql << rows << QString();
    };
    // `nest` `depth` levels deep, refused at the `occurrence`-th `needle` of its text
    const auto tooDeep = [](const char* name, const Nest& nest, int depth, const char* needle,
                            int occurrence) {
        // The statement is built first because the expected message depends on it: the column is
        // searched for in the very text that will be compiled.
        const QString sql = nest.at(depth);
        QTest::newRow(name) << sql << QString() << tooDeepAt(sql, needle, occurrence);
    };

    // a query and its WHERE take a level each, a comparison one
    const Nest nots{"select 1 x from dual where %1", "not ", "1 = 1", ""};
    // 125 NOTs and the three levels around them make 128.
    accepted("NOT at the limit", nots.at(limit - 3));
    // One NOT more puts the comparison on level 129. The refusal is placed at the operator of the
    // comparison, not at its left operand, so the column is that of "=".
    tooDeep("NOT past it", nots, limit - 2, "=", 1);
    // Here the NOTs themselves run over: 126 of them fill levels 3 to 128 and the 127th is
    // refused. The expected column is the same for 20,000 and for 100,000, which shows that
    // reading stops at the limit and does not go through the rest first.
    tooDeep("NOT x 20000", nots, 20000, "not", limit - 1);
    tooDeep("NOT x 100000", nots, 100000, "not", limit - 1);
    // a select-list item takes a level
    const Nest minus{"select %1 x from dual", "- ", "1", ""};
    // The query, its item and 126 signs give 128; the literal at the end adds no level. That is
    // why one sign more is refused at the sign itself, the 127th, and not at the "1".
    accepted("unary minus at the limit", minus.at(limit - 2));
    tooDeep("unary minus past it", minus, limit - 1, "-", limit - 1);
    tooDeep("unary minus x 20000", minus, 20000, "-", limit - 1);
    tooDeep("unary minus x 100000", minus, 100000, "-", limit - 1);
    const Nest plus{"select %1 x from dual", "+ ", "1", ""};
    // A sign that changes nothing about the value is still counted as a level, at the same place
    // as the minus.
    tooDeep("unary plus x 20000", plus, 20000, "+", limit - 1);
    // Depth plays no part in this one: the first PRIOR, at column 8 right after "select ", is
    // refused as unsupported before the nesting can grow.
    QTest::newRow("PRIOR x 20000")
        << Nest{"select %1 x from dual", "prior ", "1", ""}.at(20000) << QString()
        << QStringLiteral("unsupported SQL: PRIOR at line 1, column 8");

    const Nest parens{"select %1 x from dual", "(", "1", ")"};
    // Run and not only compiled, so the value also has to come through 126 parentheses unchanged.
    accepted("parentheses at the limit", parens.at(limit - 2), QStringLiteral("1"));
    accepted("parentheses x 100", parens.at(100), QStringLiteral("1"));
    // an expression in parentheses starts at the token after the parenthesis
    tooDeep("parentheses past it", parens, limit - 1, "1", 1);
    // The same level as in the case before, but with more parentheses the token after the 127th is
    // the 128th parenthesis, so the column moves from the literal to a "(".
    tooDeep("parentheses x 5000", parens, 5000, "(", limit);
    // the innermost CASE's THEN value is one level further in
    const Nest cases{"select %1 x from dual", "case ", "1", " when 1 then 1 end"};
    // The query, its item, 125 CASEs and the innermost THEN value add up to 128. Within this
    // function `cases` is the pattern just declared, which hides the table of statements of the
    // same name.
    accepted("CASE at the limit", cases.at(limit - 3));
    tooDeep("CASE x 20000", cases, 20000, "case", limit - 1);
    // a subquery in an expression: its query and its select-list item
    const Nest subqueries{"select %1 x from dual", "(select ", "1", " from dual)"};
    // Each subquery costs two levels, so 63 of them and the outer two make 2 + 63 * 2 = 128.
    accepted("scalar subqueries at the limit", subqueries.at(limit / 2 - 1));
    // The 64th subquery would start at level 129. Its "select" is the 65th of the text, because
    // the outer query's own comes first, hence the half of the limit plus one.
    tooDeep("scalar subqueries past it", subqueries, limit / 2, "select", limit / 2 + 1);
    const Nest exists{"select 1 x from dual where %1", "exists (select 1 from dual where ", "1 = 1",
                      ")"};
    // A query and its WHERE cost two levels a step as well, so the refusal falls on the same 65th
    // "select" as for scalar subqueries.
    tooDeep("EXISTS x 2000", exists, 2000, "select", limit / 2 + 1);
    const Nest views{"select * from %1", "(select * from ", "dual", ")"};
    // In FROM a view costs one level, as no select-list item is entered on the way: the outer
    // query and 127 views make 128.
    accepted("inline views at the limit", views.at(limit - 1));
    // The outer query and 127 views use up the levels, so the 129th "select" of the text, that of
    // the 128th view, is the first one too many.
    tooDeep("inline views x 2000", views, 2000, "select", limit + 1);
    // a function's argument is a level below the call
    const Nest calls{"select %1 x from dual", "abs(", "1", ")"};
    // The first call stands on level 2 as the select-list item, so the 126th is on 127 and its
    // argument on 128.
    accepted("function calls at the limit", calls.at(limit - 2));
    // Counting on from there, the 127th call is on level 128 and its argument on 129. With calls
    // all the way down that argument is the 128th "abs", and the column is its.
    tooDeep("function calls x 20000", calls, 20000, "abs", limit);
    // IN and the parenthesized item of its list: two levels
    const Nest inLists{"select 1 x from dual where %1", "1 in (0, (", "1", "))"};
    // After the query and its WHERE, 63 lists at two levels each reach 128, so the 64th IN is
    // refused.
    tooDeep("IN lists x 2000", inLists, 2000, "in", limit / 2);
    // the grouping check walks the select list, emitting parts of it on the way
    const Nest grouped{"select %1 x from tst.t group by id", "abs(", "id", ")"};
    accepted("grouped at the limit", grouped.at(limit - 2));
    // The first "id" of the text is the innermost argument, on level 129. The one after GROUP BY
    // comes later and is not the one meant.
    tooDeep("grouped past it", grouped, limit - 1, "id", 1);
    // a block gives no rows
    const Nest blocks{"%1", "begin ", "null; ", "end; "};
    // The expected rows are an empty text that is not null, so the blocks are run and not merely
    // compiled. A block takes one level and the NULL statement inside none, which is why the whole
    // limit can be used.
    accepted("BEGIN blocks at the limit", blocks.at(limit), QStringLiteral(""));
    // With one level a block, the 129th BEGIN is the first past the limit.
    tooDeep("BEGIN blocks x 20000", blocks, 20000, "begin", limit + 1);

    // every operator of a chain takes the operands before it one level down
    const Nest sum{"select 1%1 x from dual", "", "", " + 1"};
    // Chains look flat in the text but are trees leaning to the left: in 1 + 1 + 1 the first sum
    // is an operand of the second. The query and its item leave room for 126 operators.
    accepted("a chain of + at the limit", sum.at(limit - 2));
    // The 127th operator is refused while the chain is being read, long before the 3,000th.
    tooDeep("a chain of + x 3000", sum, 3000, "+", limit - 1);
    const Nest conditions{"select 1 x from dual where 1 = 1%1", "", "", " and 1 = 1"};
    // The query, the WHERE and the first comparison take three levels, which leaves 125 ANDs. This
    // one runs as well, so SQLite has to accept the emitted condition.
    accepted("a chain of AND at the limit", conditions.at(limit - 3), QStringLiteral("1"));
    // The first "=" belongs to the comparison before the chain, so the 127th is the one that comes
    // with the 126th AND, one more than fits.
    tooDeep("a chain of AND x 20000", conditions, 20000, "=", limit - 1);
    const Nest texts{"select 'a'%1 x from dual", "", "", " || 'a'"};
    // 126 operators join 127 letters, one less than the limit. Comparing the text shows that no
    // operand was lost or added.
    accepted("a chain of || at the limit", texts.at(limit - 2), QString(limit - 1, u'a'));
    // A chain whose first operand is a chain is deeper than the levels the parser holds, which
    // took the operands before an operator as they came: the emitter finds the level too many.
    // It walks the outermost chain first: the two outer chains of 60 take levels 2 to 121, the
    // third's last 7 operators 122 to 128, and its 53rd operator is one too many.
    const Nest chains{"select %1 x from dual", "(", "1",
                      QStringLiteral(" + 1").repeated(60) + u')'};
    // The innermost chain is written first, so the outermost is the last in the text. The third
    // from outside is the eighth of ten, with seven chains of 60 signs before it; its 53rd sign is
    // therefore number 7 * 60 + 53 = 473.
    tooDeep("chains of 60 in chains, 10 deep", chains, 10, "+", 7 * 60 + 53);
    // Chains of each kind, the first operand of the next, parenthesized 60 deep: a tree 14,000
    // levels deep, refused down its outermost part (the OR and AND chains take levels 2 to 121,
    // the comparison 122, the last 6 operators of the + chain 123 to 128), and freed without a
    // call a level.
    const QString eachKind = QStringLiteral(" * 1").repeated(60) +
                             QStringLiteral(" + 1").repeated(60) + QStringLiteral(" = 1") +
                             QStringLiteral(" and 1 = 1").repeated(60) +
                             QStringLiteral(" or 1 = 1").repeated(60) + u')';
    const Nest mixed{"select 1 x from dual where %1", "(", "1", eachKind};
    // Again the outermost group stands last: 59 inner groups with 60 signs each come before it,
    // and the sign meant is the 54th of its own 60, just before the six that still fit.
    tooDeep("chains of each kind in chains, 60 deep", mixed, 60, "+", 59 * 60 + 54);
}

// No statement nested ever so deeply takes the process down: every way of nesting is accepted
// up to the front end's limit and refused past it, with the place where it went too deep, on a
// thread with a small stack.
void TestOracleSql::deepNesting() {
    QFETCH(QString, sql);
    QFETCH(QString, rows);
    QFETCH(QString, error);
    OracleFixture f;
    RunResult r;
    // The fixture is made on this thread and used on the other, but not by both at once, as this
    // one waits. The result is left in `r`, and the comparisons are made after the thread has
    // ended.
    onSmallStack([&] {
        if (!rows.isNull()) {
            r = f.run(sql);
            return;
        }
        // The refusal has to be caught here, inside the work, because an exception cannot pass
        // from the thread to the test. Its message goes where run would have put it, so both ways
        // are checked alike below.
        try {
            compileOracle(sql, 0, f.catalog);
        } catch (const qelta::DatabaseError& e) {
            r.error = e.message();
        }
    });
    if (error.isEmpty()) {
        // Messages are cut to 300 characters to keep the output readable, as the statements of
        // this test can be hundreds of thousands of characters long.
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error.left(300)));
        if (!rows.isNull())
            QCOMPARE(r.rows, rows);
        return;
    }
    // Rows with an expected error have null rows, so they went through compileOracle alone: the
    // message is the front end's and SQLite had no part in it.
    QVERIFY2(
        r.error.contains(error),
        qPrintable(QStringLiteral("expected \"%1\", got \"%2\"").arg(error, r.error.left(300))));
}

// Every case with one token left out in turn: the front end either emits SQL that SQLite
// accepts or refuses the text with a message of its own (never a crash, never "prepare:").
void TestOracleSql::everyTokenDroppedFailsCleanly() {
    // The order of the alternatives matters: a quoted text or name is one token, and the operators
    // of two or three characters stand before the single character at the end, which would
    // otherwise take "||" or "(+)" apart. Numbers come after words, so digits within a name stay
    // part of it.
    static const QRegularExpression token(QStringLiteral(
        R"('[^']*'|"[^"]*"|[A-Za-z_][A-Za-z0-9_$#]*|\d+(\.\d+)?|\|\||<=|>=|<>|\(\+\)|\S)"));
    // One fixture serves all variants, which number over a thousand. They are made from the table
    // of queries and not from sequences, whose statements change data.
    OracleFixture f;
    int variants = 0;
    // The binds, the NLS flag and the expected cells of the case are left aside: a variant has no
    // known result, just a form its error must have.
    for (const auto& c : cases) {
        const QString sql = QString::fromUtf8(c[0]);
        for (auto it = token.globalMatch(sql); it.hasNext();) {
            QRegularExpressionMatch m = it.next();
            // A blank takes the token's place so that its neighbours do not grow together into a
            // new one: dropping the slash of "select 1/0 from dual" gives "1 0" and not "10".
            const QString variant = sql.left(m.capturedStart()) + u' ' + sql.mid(m.capturedEnd());
            // Binds one NULL for each question mark, counted after the token is gone, so a variant
            // that lost a placeholder also loses its value and does not fail for a wrong number of
            // binds.
            RunResult r = f.run(variant, QVariantList(variant.count(u'?')));
            ++variants;
            if (r.error.isEmpty())
                continue;
            QVERIFY2(!r.error.startsWith(QLatin1String("prepare:")), qPrintable(r.error));
            // The message has to begin with one of these, not merely contain it, so text that
            // SQLite or the fixture put in front would fail. The variant is printed because the
            // row as a whole has no tag.
            QVERIFY2(r.error.startsWith(QLatin1String("ORA-")) ||
                         r.error.startsWith(QLatin1String("PLS-")) ||
                         r.error.startsWith(QLatin1String("unsupported SQL")),
                     qPrintable(variant + QStringLiteral(" -> ") + r.error));
        }
    }
    // Keeps the test from passing with nothing done, as it would if the pattern stopped matching
    // and the loop above had no variants.
    QVERIFY(variants > 1000);
}

void TestOracleSql::statements_data() {
    addColumns();
    addRows(sequences, int(std::size(sequences)));
}

void TestOracleSql::statements() {
    QFETCH(QString, sql);
    QFETCH(QString, binds);
    QFETCH(bool, brazilian);
    QFETCH(QString, columns);
    QFETCH(QString, rows);
    QFETCH(QString, error);
    OracleFixture f;
    if (brazilian)
        f.nls = NlsSettings::brazilian(), f.nls.fixedSysdate = OracleFixture::today;
    // The separator is a line of two semicolons because a single one also occurs inside the PL/SQL
    // blocks, which have to reach the front end in one piece.
    QStringList statements = sql.split(QStringLiteral("\n;;\n"));
    RunResult r;
    for (int i = 0; i < statements.size(); ++i) {
        // The binds cell belongs to the first statement; those after it run without values and so
        // must not have placeholders. The fixture is the same for the whole sequence, which lets
        // the second statement read what the first one stored.
        r = f.run(statements[i], i == 0 ? bindsOf(binds) : QVariantList());
        // Stopping here keeps the error in `r`. Going on would put the next statement's result
        // over it, and a failed INSERT would show up as missing rows.
        if (!r.error.isEmpty())
            break;
    }
    check(r, columns, rows, error);
}

void TestOracleSql::functionFailures_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    // The numbers pick the branch in functionFailures and have to be kept in step with its switch.
    QTest::newRow("Oracle error") << 0 << "ORA-01722: invalid number";
    QTest::newRow("database error") << 1 << "ORA-00942: table or view does not exist";
    // The text of the exception ends up in the last pair of brackets, so the cause stays visible
    // under a general Oracle error.
    QTest::newRow("standard exception")
        << 2 << "ORA-00600: internal error code, arguments: [SQL function], [cache out of step]";
    // An exception that is not derived from std::exception has no text to show, hence the fixed
    // words in the last brackets.
    QTest::newRow("anything else")
        << 3 << "ORA-00600: internal error code, arguments: [SQL function], [unknown exception]";
}

// Whatever a SQL function's body throws ends the statement with a database error; nothing
// unwinds through SQLite, and the connection goes on working.
void TestOracleSql::functionFailures() {
    QFETCH(int, kind);
    QFETCH(QString, error);
    OracleFixture f;
    // Captures nothing, which is what allows it to turn into the plain function pointer SQLite
    // takes. The value to throw by comes in as the argument of the SQL function.
    const auto throwing = [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        // The guard has to enclose the whole body: SQLite is C code, and an exception passing
        // through its frames is undefined behaviour.
        sql::callGuarded(ctx, [&] {
            switch (sqlite3_value_int(argv[0])) {
            case 0:
                throw sql::OraError{QStringLiteral("ORA-01722: invalid number")};
            case 1:
                throw qelta::DatabaseError(
                    QStringLiteral("ORA-00942: table or view does not exist"));
            case 2:
                throw std::runtime_error("cache out of step");
            default:
                // Thrown as a bare int on purpose, so that handlers for exception classes do not
                // match and the last resort is reached.
                throw 42;
            }
        });
    };
    // Registered on the fixture's own connection as a scalar function of one argument, so the two
    // pointers for aggregate steps stay null. It goes away with the connection.
    sqlite3_create_function_v2(f.db(), "FAILING", 1, SQLITE_UTF8, nullptr, throwing, nullptr,
                               nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Goes to SQLite directly and not through run, so that the compared text is the one the
    // function left on the connection. Preparing succeeds; the body is first called by the step.
    QCOMPARE(sqlite3_prepare_v2(f.db(), "SELECT FAILING(?)", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_bind_int(stmt, 1, kind);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ERROR);
    // Copied at once, as the text belongs to the connection and may be overwritten by the next
    // call on it, the finalize included. Finalizing before the comparison also means that a
    // difference in the text does not leave the statement open.
    const QString message = QString::fromUtf8(sqlite3_errmsg(f.db()));
    sqlite3_finalize(stmt);
    QCOMPARE(message, error);
    // The last check is on the connection: after the failure the same one still has to compile and
    // run a statement.
    QCOMPARE(f.run(QStringLiteral("select 1 from dual")).rows, QStringLiteral("1"));
}

// Provides the main function, without an application object. The slots defined further down still
// belong to the run, since the class above declares them.
QTEST_APPLESS_MAIN(TestOracleSql)
namespace {

// What SQLite is handed for a statement: the steps' texts and the texts they bind themselves
// (the statements of grouped rows).
QString compiledText(const qelta::db::CompiledStatement& compiled) {
    QString text;
    for (const qelta::db::CompiledStep& step : compiled.steps) {
        text += QString::fromUtf8(step.sql) + u'\n';
        // The bound texts count as well because the statement that feeds a GROUP BY can be in one
        // of them. Looking at the SQL alone would miss a marker inside it and would measure a
        // nested statement too short.
        for (const qelta::Variant& constant : step.constants)
            text += constant.toString() + u'\n';
    }
    return text;
}

} // namespace

void TestOracleSql::routineViewsUnmerged_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("unmerged");
    QTest::addColumn<QString>("rows");
    const QString view = QStringLiteral(
        "(select id, qelta_cst.pkg_industrializado.valor_produto_acabado_kg_cx(id) v from tst.t)");
    // The routine gives 10 more than the ID, as the rows of the last cases show: 11 to 14 for the
    // IDs 1 to 4. The even ones add up to 12 + 14 = 26 and the odd ones to 11 + 13 = 24.
    QTest::newRow("grouped over the view") << "select mod(id, 2) k, sum(v) from " + view +
                                                  " group by mod(id, 2) order by 1"
                                           << true << "0|26;1|24";
    // The view is one level further in, below a query that just passes the value on, and is still
    // kept apart from the sum: 11 + 12 + 13 + 14 = 50.
    QTest::newRow("a view over the view") << "select sum(v) from (select v from " + view + ")"
                                          << true << "50";
    // The condition can go into the view, so the view is not held apart. The sum leaves out the
    // first row: 12 + 13 + 14 = 39.
    QTest::newRow("a WHERE of its own") << "select sum(v) from " + view + " where id > 1" << false
                                        << "39";
    // Counting does not read the routine's value, so there is no call to protect from the grouping
    // and no marker is expected.
    QTest::newRow("routine value not read") << "select count(*) from " + view << false << "4";
    QTest::newRow("not aggregating") << "select v from " + view + " order by v desc" << false
                                     << "14;13;12;11";
    // ROWNUM already sets a limit on the view, so the extra one is not added. The first two rows
    // give 11 + 12 = 23.
    QTest::newRow("the view limits its rows")
        << "select sum(v) from (select qelta_cst.pkg_industrializado.valor_produto_acabado_kg_cx(id)"
           " v from tst.t where rownum <= 2)"
        << false << "23";
}

// An aggregating query over an inline view that calls a PL/SQL routine keeps the view a
// subquery of its own (the routine runs per row before grouping) where nothing else of the
// query would go into the view; the rows are the same either way.
void TestOracleSql::routineViewsUnmerged() {
    QFETCH(QString, sql);
    QFETCH(bool, unmerged);
    QFETCH(QString, rows);
    OracleFixture f;
    const RunResult r = f.run(sql);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.rows, rows);
    // Compiled once more because run hands back the result and not the SQL it was compiled to.
    const qelta::db::CompiledStatement compiled = compileOracle(sql, 0, f.catalog);
    // To SQLite a negative LIMIT is no limit, so the rows stay the same, but a subquery that has
    // one is not merged into an aggregating query. That makes this text the sign of a view kept
    // apart.
    QCOMPARE(compiledText(compiled).contains(QStringLiteral(" LIMIT -1")), unmerged);
}


void TestOracleSql::groupsInHashTable_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("binds");
    QTest::addColumn<bool>("hashed");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("error");
    // Most rows expect no error, so that cell comes last and may be left out. `hashed` says which
    // way the grouping is expected to go.
    const auto row = [](const char* name, const char* sql, const char* binds, bool hashed,
                        const char* rows, const char* error = "") {
        QTest::newRow(name) << QString::fromUtf8(sql) << QString::fromUtf8(binds) << hashed
                            << QString::fromUtf8(rows) << QString::fromUtf8(error);
    };
    // NULL is not equal to NULL in a comparison, yet GROUP BY puts the two into one group, so a
    // lookup by plain equality would give three rows. ORDER BY then puts the NULL group last, as
    // Oracle does.
    row("NULLs are one group",
        "select k, count(*) from (select null k from dual union all select null from dual union "
        "all select 1 from dual) group by k order by k",
        "", true, "1|1;NULL|2");
    // The three keys reach the table as different kinds of number. A lookup by their stored form
    // would part them; the value 1 has to find the same group each time.
    row("an integer and a real of one value are one group",
        "select k, count(*) from (select 1 k from dual union all select 1.0 from dual union all "
        "select 0.5 + 0.5 from dual) group by k",
        "", true, "1|3");
    // No folding of case: "A" and "a" are two groups, and the capital comes first in byte order.
    row("texts by their bytes",
        "select k, count(*) from (select 'a' k from dual union all select 'A' from dual union all "
        "select 'a' from dual) group by k order by k",
        "", true, "A|1;a|2");
    row("aggregates of numbers",
        "select kind, count(*), count(qty), sum(qty), avg(qty), min(qty), max(t_id) from tst.u "
        "group by kind order by kind",
        "", true, "X|2|2|6|3|1|9;Y|2|2|13|6.5|6|2");
    // The odd IDs are 1 and 3, with 10.5 + 4 = 14.5. Of the even ones, ID 2 has no amount and ID 4
    // no name, so each count there is 1 although the group has two rows.
    row("aggregates skip NULLs; texts and dates",
        "select mod(id, 2) k, count(amount), sum(amount), count(name), min(name), max(name), "
        "max(d) from tst.t group by mod(id, 2) order by k",
        "", true, "0|1|7|1|Beta|Beta|46040;1|2|14.5|2|Alpha|alpha|46032");
    // The sum starts as the integer 2 and has to take in 0.5 without losing what it has: 2 + 0.5 +
    // 3 = 5.5, and a third of that for the average.
    row("a sum of integers goes on in REAL from a value that is not one",
        "select k, sum(x), avg(x) from (select 1 k, 2 x from dual union all select 1, 0.5 from "
        "dual union all select 1, 3 from dual) group by k",
        "", true, "1|5.5|1.83333333333");
    // The first value is the largest a signed 64-bit integer can hold, so adding 1 does not fit.
    // The average in the same query does not prevent the failure.
    row("an integer sum past 64 bits fails as SQLite's own",
        "select k, avg(x), sum(x) from (select 1 k, 9223372036854775807 x from dual union all "
        "select 1, 1 from dual) group by k",
        "", true, "", "integer overflow");
    // The same two values as above with the sum left out: the average is worked out in floating
    // point, about 9.22e18 / 2 = 4.61e18, and must not be stopped by the integer limit.
    row("an average of integers past 64 bits does not",
        "select k, avg(x) from (select 1 k, 9223372036854775807 x from dual union all select 1, 1 "
        "from dual) group by k",
        "", true, "1|4.61168601843e+18");
    // A group whose values are NULL still exists: its sum is NULL and its count 0, where leaving
    // NULLs out too early would lose the row.
    row("a group of NULL values", "select id, sum(amount), count(amount) from tst.t where id = 2 group by id",
        "", true, "2|NULL|0");
    // With GROUP BY an empty input gives an empty result, unlike an aggregate without it, which
    // gives one row.
    row("no rows, no groups", "select kind, count(*) from tst.u where qty > 100 group by kind", "",
        true, "");
    // Both kinds have two rows and pass the HAVING; the sums, 13 for Y and 6 for X, decide the
    // order. Neither aggregate is in the select list, so the grouped rows have to carry them
    // besides.
    row("HAVING and ORDER BY read aggregates not selected",
        "select kind from tst.u group by kind having count(*) > 1 order by sum(qty) desc", "", true,
        "Y;X");
    // The two placeholders end up in different parts of the compiled statement, and each has to
    // keep its value. ID 1 is filtered out; 2 and 4 give key 0 + 10, and 3 gives 1 + 10.
    row("binds in the select list and the condition",
        "select mod(id, 2) + ? k, count(*) from tst.t where id > ? group by mod(id, 2) order by 1",
        "#10;#1", true, "10|2;11|1");
    // The last value, 4, is the one that filters; the zeros let each row through. Of the
    // quantities 5, 6, 7 and 1 it leaves one X and two Y. If the last bind were lost or misplaced,
    // X would count 2.
    row("more binds than SQLite leaves to the table",
        "select kind, count(*) from tst.u where qty > ? and qty > ? and qty > ? and qty > ? and "
        "qty > ? and qty > ? and qty > ? and qty > ? and qty > ? and qty > ? and qty > ? and qty > "
        "? and qty > ? and qty > ? and qty > ? and qty > ? and qty > ? and qty > ? and qty > ? "
        "group by kind order by kind",
        "#0;#0;#0;#0;#0;#0;#0;#0;#0;#0;#0;#0;#0;#0;#0;#0;#0;#0;#4", true, "X|1;Y|2");
    // The subquery is worked out per group and reads the key from it. Y has no label, so its
    // subquery finds no row and gives NULL, while the group itself stays.
    row("a subquery reading a group value",
        "select u.kind, (select max(w.label) from tst.w w where w.kind = u.kind) l from tst.u u "
        "group by u.kind order by 1",
        "", true, "X|Xis;Y|NULL");
    row("a column inside a group expression read alone is grouped by SQLite",
        "select kind || t_id, count(*) from tst.u group by kind, kind || t_id order by 1", "", false,
        "X1|1;X9|1;Y1|1;Y2|1");
    // Here the subquery needs t_id, which is grouped only as a part of a longer expression, so
    // grouped rows do not hold it. No label has a kind such as "X1", so each of the four groups
    // counts 0.
    row("a subquery reading a column that is not grouped is grouped by SQLite",
        "select u.kind, (select count(*) from tst.w w where w.kind = u.kind || u.t_id) c from "
        "tst.u u group by u.kind, u.kind || u.t_id order by 1, 2",
        "", false, "X|0;X|0;Y|0;Y|0");
    row("DISTINCT aggregates are grouped by SQLite",
        "select kind, count(distinct t_id) from tst.u group by kind order by kind", "", false,
        "X|2;Y|2");
    // The grouping is still expected in the table: the statement compiles, and the conversion of
    // "X" fails when the rows are read. Its error has to arrive as the Oracle message.
    row("a failure in the grouped rows is the statement's",
        "select kind, sum(to_number(kind)) from tst.u group by kind", "", true, "",
        "ORA-01722: invalid number");
}

// GROUP BY blocks are grouped in a hash table (ORA$GROUPS) with SQLite's grouping semantics,
// and by SQLite's sort where the grouped rows cannot answer the block.
void TestOracleSql::groupsInHashTable() {
    QFETCH(QString, sql);
    QFETCH(QString, binds);
    QFETCH(bool, hashed);
    QFETCH(QString, rows);
    QFETCH(QString, error);
    OracleFixture f;
    check(f.run(sql, bindsOf(binds)), QString(), rows, error);
    // The second argument is the number of values to be bound, which here is the number of
    // question marks, as none of these statements has one in a text or comment.
    const qelta::db::CompiledStatement compiled = compileOracle(sql, int(sql.count(u'?')), f.catalog);
    // Looks at the last step, the one that gives the rows, for the name of the table function.
    // This is checked for the failing statements too, since they fail at run time and compile
    // without error.
    QCOMPARE(compiled.steps.back().sql.contains("ORA$GROUPS"), hashed);
}

#include "tst_oracle_sql.moc"

namespace {

// `depth` grouped inline views, each grouping the rows of the next.
QString groupedViews(int depth) {
    // The text holds a quote on purpose, already doubled as SQL requires. Quoting the statement
    // into another one would double it again, so growth by quoting shows from the first level on.
    QString sql = QStringLiteral("select 'x''y' a from dual");
    // Each round wraps the statement so far. One level gives "select a, count(*) c from (select
    // 'x''y' a from dual) group by a"; depth 0 gives the innermost query alone.
    for (int k = 0; k < depth; ++k)
        sql = QStringLiteral("select a, count(*) c from (%1) group by a").arg(sql);
    return sql;
}

} // namespace

// Grouped blocks nested in each other's rows cost each level the same: the compiled statement
// of 20 levels is about twice the one of 10, where quoting each level's rows in the next doubled
// every quote a level (and took seconds at 20).
void TestOracleSql::nestedGroupedViewsStayLinear() {
    OracleFixture f;
    const qelta::db::CompiledStatement ten = compileOracle(groupedViews(10), 0, f.catalog);
    const qelta::db::CompiledStatement twenty = compileOracle(groupedViews(20), 0, f.catalog);
    // Makes sure that the measured statement is grouped in the hash table. If it were left to
    // SQLite's sort, its size would say nothing about how nested rows are passed on.
    QVERIFY(twenty.steps.back().sql.contains("ORA$GROUPS"));
    const qsizetype tenSize = compiledText(ten).size(), twentySize = compiledText(twenty).size();
    // Linear growth gives a factor of about 2, and the 3 leaves room for fixed parts. Doubling at
    // each level would give a factor near 2 to the power of 10, about 1,000, so the bound need not
    // be exact.
    QVERIFY2(
        twentySize < 3 * tenSize,
        qPrintable(
            QStringLiteral("%1 characters at 10 levels, %2 at 20").arg(tenSize).arg(twentySize)));
    // Also runs the deep statement: its single row stays a single group at each level, so the
    // count is 1, and the quote must come out as one character after 20 levels.
    check(f.run(groupedViews(20)), QString(), QStringLiteral("x'y|1"), QString());
}
