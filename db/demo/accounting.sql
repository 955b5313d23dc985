/* Demo rows for one fiscal year of the accounting database: two entities, a handful of suppliers,
   commitments with an annulment, a reinforcement, liquidations, instalments and payments, a
   contract, a purchase order, a driver with an open fuel refill, revenue and bank accounts. */

insert into TABEMPRESA (EMPRESA, NOME) values (1, 'PREFEITURA MUNICIPAL DE VORN');
insert into TABEMPRESA (EMPRESA, NOME) values (2, 'FUNDO MUNICIPAL DE SAUDE');

insert into DESFOR (CODIF, INSMF, NOME, NOM_FANT) values (100, '12.345.678/0001-90', 'PAPELARIA CENTRAL LTDA', 'PAPELARIA CENTRAL');
insert into DESFOR (CODIF, INSMF, NOME, NOM_FANT) values (101, '123.456.789-01', 'MARIA DA SILVA', null);
insert into DESFOR (CODIF, INSMF, NOME, NOM_FANT) values (102, '98.765.432/0001-10', 'AUTO POSTO ESTRADA LTDA', 'POSTO ESTRADA');
insert into DESFOR (CODIF, INSMF, NOME, NOM_FANT) values (103, '987.654.321-00', 'JOSE PEREIRA', null);
insert into DESFOR_SOCIOS (CODIF, CODIF_SOCIO) values (100, 101);
insert into DESFOR_AUT_APP (CODIF, CODIF_SOCIO, CPF) values (100, 101, '11122233344');

insert into TABPODER (PODER, NOME) values ('02', 'PODER EXECUTIVO');
insert into TABORGAO (PODER, ORGAO, NOME) values ('02', '04', 'SECRETARIA DE ADMINISTRACAO');
insert into TABUNIDADE (CODLO, NOME) values ('02.04.01', 'DEPARTAMENTO DE COMPRAS');
insert into TABFUNCAO (FUNCAO, NOME) values ('04', 'ADMINISTRACAO');
insert into TABSUBFUNCAO (SUBFUNCAO, NOME) values ('122', 'ADMINISTRACAO GERAL');
insert into TABPROGRAMA (PROGRAMA, NOME) values ('0001', 'GESTAO ADMINISTRATIVA');
insert into TABPROJATIV (PROJATIV, NOME) values ('2001', 'MANUTENCAO DA SECRETARIA');
insert into TABCATEGORIA (CATEGORIA, NOME) values ('3', 'DESPESAS CORRENTES');
insert into TABGRUPO (GRUPO, NOME) values ('3', 'OUTRAS DESPESAS CORRENTES');
insert into TABMODALIDADE (MODALIDADE, NOME) values ('90', 'APLICACOES DIRETAS');
insert into TABELEMENTO (ELEMENTO, NOME) values ('30', 'MATERIAL DE CONSUMO');
insert into TABCATEC (CATEC, NOME) values ('3.3.90.30', 'MATERIAL DE CONSUMO');
insert into FONGRUPO (FONGRUPO, FONGRUPODESC) values ('01', 'TESOURO');
insert into FONCODIGO (FONCODIGO, FONCODIGODESC) values ('110', 'GERAL');
insert into VINCODIGO (VINGRUPO, VINCODIGO, VINCODIGONOME) values ('01', '100', 'RECURSOS PROPRIOS');

insert into DESDIS (FICHA, EXTRA, BALCO, FONGRUPO, FONCODIGO, CODLO, PODER, ORGAO, FUNCAO, SUBFUNCAO, PROGRAMA, PROJATIV)
  values (10, 'N', '622110', '01', '110', '02.04.01', '02', '04', '04', '122', '0001', '2001');
insert into DESDIS (FICHA, EXTRA, BALCO, FONGRUPO) values (20, 'S', '218810', '01');

insert into CONTRATOS (CODIGO, CONTRATONUM, ANO, EMPRESA, CODIF, DTASSI, FLEGAL, MODALI, NPROLI, OBJETO,
                       OBJETO_COMPLETO, VALCON, EMPENHADOANT, EMPENHADO, LIQUIDADOANT, LIQUIDADO, ADITADO,
                       SALDOEMPENHAR, SALDOLIQUIDAR, VIGENI, VIGENF)
  values ('0012026', '12/2026', 2026, 1, 100, '2026-01-15', '8.666/93', 'PREGAO', '45/2025',
          'MATERIAL DE ESCRITORIO', 'Fornecimento de material de escritorio para as secretarias',
          50000, 0, 12000, 0, 8000, 0, 38000, 4000, '2026-01-15', '2026-12-31');
insert into CONTRATOSITEMLICIT (CONTRATO, ITEM, CADPRO, DESCR, UND, QTD, VLUNIT, VLTOTAL)
  values ('0012026', 1, '001.001', 'PAPEL A4 RESMA 500 FOLHAS', 'UN', 1000, 25, 25000);

/* Commitment 1: 12,000.00 with an annulment of 500.00 and a reinforcement of 1,000.00. */
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, TPEM, CODIF, FICHA, VINGRUPO, VINCODIGO, CATEGORIA, GRUPO,
                    MODALIDADE, ELEMENTO, CATEC, PRODU, CONTRATO)
  values (1, 1, '2026-02-01', 12000, 'GL', 100, 10, '01', '100', '3', '3', '90', '30', '3.3.90.30',
          'Material de escritorio conforme contrato 12/2026', '0012026');
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, PKEMPA, TPEM, CODIF, FICHA) values (2, 2, '2026-03-01', -500, 1, 'AN', 100, 10);
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, PKEMPA, REFORCO, TPEM, CODIF, FICHA) values (3, 3, '2026-03-05', 1000, 1, 'S', 'GL', 100, 10);
/* Commitment 4: an ordinary one of a person, not liquidated yet. */
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, TPEM, CODIF, FICHA, PRODU)
  values (4, 4, '2026-04-10', 1500, 'OR', 101, 10, 'Servicos de limpeza');

insert into VIEWLIQ (PKEMP, NUMSUB, DATAE, VADEM, VENCI, CODIF_RESPATESTO, PROC)
  values (1, 1, '2026-02-20', 8000, '2026-03-20', 103, '2026/000123');
insert into VIEWLIQ_ITEM (PKEMP, NUMLIQ, ITEM, CADPRO, QTD, UND, DESCR, VLUNIT, VLTOTAL)
  values (1, 1, 1, '001.001', 320, 'UN', 'PAPEL A4 RESMA 500 FOLHAS', 25, 8000);
insert into NOTA (PKEMP, NUMSUB, NOTA, SERIE, DTLAN, VALOR, CHAVE_NOTA)
  values (1, 1, '000123', '1', '2026-02-19', 8000, '35260212345678000190550010001230001234567890');
insert into DESSUB (PKEMP, NUMSUB, NUMLIQ, DATAE, VENCI, VADEM, DESCO, VAPAG)
  values (1, 1, 1, '2026-02-20', '2026-03-20', 5000, 0, 5000);
insert into DESSUB (PKEMP, NUMSUB, NUMLIQ, DATAE, VENCI, VADEM, DESCO, VAPAG)
  values (1, 2, 1, '2026-02-20', '2026-04-20', 3000, 150, 0);
insert into ORDPAG (ORDPG, ORDPGSEQ, LOGIN, LOGIN_NUMERO) values (900, 1, 'tesouraria', 7);
insert into SUBORD (ORDPG, PKEMP, NUMSUB) values (900, 1, 1);
insert into VIEWVAPAG (PKEMP, NUMSUB, DTPAG, VAPAG) values (1, 1, '2026-03-18', 5000);
insert into RATEIO_PAGAMENTO (PKEMP, NUMSUB, ORDPG, VALOR, DESCO, DTLAN) values (1, 1, 900, 5000, 0, '2026-03-18');

insert into CADEST (CADPRO, DISC1, UNID1, TIPOPRO) values ('002.001', 'GASOLINA COMUM', 'LT', 'C');
insert into VEICULO (MODELO, TIPO_MARCADOR) values ('CAMINHONETE', 'HODOMETRO');
insert into CENTROCUSTO (CODCCUSTO, DESCR, PLACA, FK_VEICULO) values (5, 'FROTA', 'ABC1D23', 1);
insert into MOTOR (COD, CPF, NOME, CNH, DTVENCCNH, CATEGCNH, BLOQMOTOR)
  values (1, '987.654.321-00', 'JOSE PEREIRA', '01234567890', '2030-06-30', 'D', 'N');
insert into CADORC (NUMORC, ANO, NUM, DTORC, DESCR, CODIF, FK_MOTOR, STATUS, AUTORIZACAO_ABASTECIMENTO)
  values ('00012026', '2026', '00001', '2026-05-02', 'ABASTECIMENTO FROTA', 102, 1, 'AB', 'S');
insert into ICADORC (FK_CADORC, FK_CENTROCUSTO, FK_CADEST, ITEMORC, CADPRO, QTD) values (1, 1, 1, 1, '002.001', 40);

insert into CADPED (NUMPED, CODIF, CONTRATO, OBS, DATPED, CODCCUSTO, ENTROU)
  values ('00012026', 100, '0012026', 'Entrega no almoxarifado', '2026-02-02', 5, 'N');
insert into ICADPED (ID_CADPED, ITEM, CADPRO, QTD, PRCUNT, PRCTOT, QTDENT, PRCTOTENT, QTDANU, PRCTOTANU)
  values (1, 1, '001.001', 320, 25, 8000, 0, 0, 0, 0);

insert into RECTAB (CODRE, NOMRE, NOMREC) values ('1.1.1.2.50.0.1', 'IPTU', 'IMPOSTO PREDIAL E TERRITORIAL URBANO');
insert into RECDIS (FICHA, EMPRESA, CODRE) values (1, 1, '1.1.1.2.50.0.1');
insert into DESCON (EMPRESA, BANCO, CONTA, RECUR, BALCO, TIPO) values (1, '001', '12345-6', 'LIVRE', '111111', 'CM');
insert into CONFIG_VORN (MODULO, PARAMETRO, VALOR) values ('WEB', 'TITULO', 'Portal do Fornecedor');

/* Contracts, purchase orders, revenue accounts, bank accounts and web parameters: contract 0022026
   with amendments (the latest closes 2027-06-30), 0032026 whose only amendment has no date; order 2
   delivered, order 3 open; accounts of entity 1 on ledger accounts 3111 and 3112 (and one on 3113,
   left out); the parameters of the application module. */
insert into CONTRATOS (CODIGO, CONTRATONUM, ANO, EMPRESA, CODIF, DTASSI, FLEGAL, MODALI, NPROLI, OBJETO,
                       OBJETO_COMPLETO, VALCON, EMPENHADOANT, EMPENHADO, LIQUIDADOANT, LIQUIDADO, ADITADO,
                       SALDOEMPENHAR, SALDOLIQUIDAR, VIGENI, VIGENF)
  values ('0022026', '22/2026', 2026, 1, 102, '2026-02-10', '14.133/21', 'PREGAO', '51/2025',
          'COMBUSTIVEL DA FROTA', 'Fornecimento de combustivel para os veiculos da frota municipal',
          120000, 20000, 30000, 15000, 20000, 10000, 80000, 15000, '2026-02-10', '2026-12-31');
insert into CONTRATOSADITAMENTO (CONTRATO, DATAENCERRAMENTO) values ('0022026', '2027-03-31');
insert into CONTRATOSADITAMENTO (CONTRATO, DATAENCERRAMENTO) values ('0022026', '2027-06-30');
insert into CONTRATOSITEMLICIT (CONTRATO, ITEM, CADPRO, DESCR, UND, QTD, VLUNIT, VLTOTAL)
  values ('0022026', 1, '002.001', 'GASOLINA COMUM', 'LT', 20000, 6, 120000);
insert into CONTRATOS (CODIGO, CONTRATONUM, ANO, EMPRESA, CODIF, DTASSI, MODALI, OBJETO, VALCON, EMPENHADOANT,
                       EMPENHADO, LIQUIDADOANT, LIQUIDADO, ADITADO, SALDOEMPENHAR, SALDOLIQUIDAR, VIGENI, VIGENF)
  values ('0032026', '3/2026', 2026, 2, 103, '2026-03-02', 'DISPENSA', 'SERVICOS DE MANUTENCAO', 8000, 0,
          2000, 0, 1000, 0, 6000, 1000, '2026-03-02', '2026-09-30');
insert into CONTRATOSADITAMENTO (CONTRATO, DATAENCERRAMENTO) values ('0032026', null);
insert into CONTRATOSITEMLICIT (CONTRATO, ITEM, CADPRO, DESCR, UND, QTD, VLUNIT, VLTOTAL)
  values ('0032026', 1, '003.001', 'MANUTENCAO PREVENTIVA', 'SV', 4, 2000, 8000);

insert into CENTROCUSTO (CODCCUSTO, DESCR) values (6, 'ALMOXARIFADO CENTRAL');
insert into CADPED (NUMPED, CODIF, CONTRATO, PROCLIC, OBS, DATPED, CODCCUSTO, INTERE, CONDPGTO, PROZOENTREGA,
                    DATPREVPAG, ENTROU)
  values ('00022026', 102, '0022026', '51/2025', 'Abastecimento de marco', '2026-03-01 09:00:00', 5,
          'JOSE PEREIRA', '30 DIAS APOS A ENTREGA', 'IMEDIATO', '2026-04-01', 'S');
insert into CADPED (NUMPED, CODIF, CONTRATO, OBS, DATPED, CODCCUSTO, INTERE, ENTROU)
  values ('00032026', 100, '0012026', 'Reposicao do almoxarifado', '2026-04-15 14:30:00', 6, 'MARIA DA SILVA', null);
insert into ICADPED (ID_CADPED, ITEM, CADPRO, QTD, PRCUNT, PRCTOT, QTDENT, PRCTOTENT, QTDANU, PRCTOTANU)
  values (2, 1, '002.001', 2000, 6, 12000, 2000, 12000, 0, 0);
insert into ICADPED (ID_CADPED, ITEM, CADPRO, QTD, PRCUNT, PRCTOT, QTDENT, PRCTOTENT, QTDANU, PRCTOTANU)
  values (3, 1, '001.001', 100, 25, 2500, 0, 0, 0, 0);

insert into RECTAB (CODRE, NOMRE, NOMREC) values ('1.1.1.3.03.1', 'ISS', 'IMPOSTO SOBRE SERVICOS DE QUALQUER NATUREZA');
insert into RECTAB (CODRE, NOMRE, NOMREC) values ('1.1.1.2.53.0.1', 'ITBI', 'IMPOSTO SOBRE TRANSMISSAO DE BENS IMOVEIS');
insert into RECDIS (FICHA, EMPRESA, CODRE) values (2, 1, '1.1.1.3.03.1');
insert into RECDIS (FICHA, EMPRESA, CODRE) values (3, 1, '1.1.1.2.53.0.1');
insert into DESCON (EMPRESA, BANCO, CONTA, RECUR, BALCO, TIPO) values (1, '001', '23456-7', 'LIVRE', '311101', 'CM');
insert into DESCON (EMPRESA, BANCO, CONTA, RECUR, BALCO, TIPO) values (1, '104', '98765-4', 'FUNDEB', '311201', 'AP');
insert into DESCON (EMPRESA, BANCO, CONTA, RECUR, BALCO, TIPO) values (1, '237', '55555-0', 'LIVRE', '311301', 'CM');
insert into CONFIG_VORN (MODULO, PARAMETRO, VALOR) values ('APLICATIVO', 'TITULO', 'Portal do Fornecedor');
insert into CONFIG_VORN (MODULO, PARAMETRO, VALOR) values ('APLICATIVO', 'COR_PRIMARIA', '#1F6FB2');
insert into CONFIG_VORN (MODULO, PARAMETRO, VALOR) values ('APLICATIVO', 'VERSAO_MINIMA', '2.4.0');
insert into CONFIG_VORN (MODULO, PARAMETRO, VALOR) values ('APLICATIVO', 'EMAIL_SUPORTE', 'suporte@vorn.example');
insert into CONFIG_VORN (MODULO, PARAMETRO, VALOR) values ('APLICATIVO', 'TELEFONE', '(11) 4000-0000');
/* Suppliers, authorized employees and fuel refills: Carlos (104) is a supplier, partner of the
   filling station (102) and an authorized employee of the stationery (100); Jose has 55 more open
   refill items, two pages of the list; Marcos is blocked; Paula's licence has expired. The fuel
   gets its measuring unit, without which no refill item is listed. */
insert into CADUNIMEDIDA (DESCRICAO) values ('LITRO');
update CADEST set FK_CADUNIMEDIDA = (select PK_CADUNIMEDIDA from CADUNIMEDIDA where DESCRICAO = 'LITRO')
  where CADPRO = '002.001';
insert into DESFOR (CODIF, INSMF, NOME, NOMEFOR, ENDER, DB) values (104, '111.444.777-35', 'CARLOS SOUZA', null, 'RUA DAS FLORES, 12', null);
insert into DESFOR (CODIF, INSMF, NOME, NOMEFOR, ENDER, DB) values (105, '45.678.901/0001-23', 'POSTO CENTRO LTDA', 'POSTO CENTRO', 'AV. BRASIL, 500', 1);
insert into DESFOR_SOCIOS (CODIF, CODIF_SOCIO) values (102, 104);
insert into DESFOR_AUT_APP (CODIF, CODIF_SOCIO, CPF) values (100, 101, '11144477735');
insert into CENTROCUSTO (CODCCUSTO, DESCR, PLACA, FK_VEICULO) values (7, 'ADMINISTRACAO', null, null);
insert into MOTOR (COD, CPF, NOME, CNH, DTVENCCNH, CATEGCNH, BLOQMOTOR)
  values (2, '22233344405', 'MARCOS LIMA', '09876543210', '2030-01-31', 'B', 'S');
insert into MOTOR (COD, CPF, NOME, CNH, DTVENCCNH, CATEGCNH, BLOQMOTOR)
  values (3, '333.444.555-66', 'PAULA COSTA', '11223344556', '2024-01-31', 'B', 'N');
insert into CADORC (NUMORC, ANO, NUM, DTORC, DESCR, CODIF, DB, FK_MOTOR, STATUS, AUTORIZACAO_ABASTECIMENTO)
  values ('00022026', '2026', '00002', '2026-05-09', 'ABASTECIMENTO ADMINISTRACAO', 105, 1,
          (select PK_MOTOR from MOTOR where COD = 1), 'AB', 'S');
insert into ICADORC (FK_CADORC, FK_CENTROCUSTO, FK_CADEST, ITEMORC, CADPRO, QTD)
  select first 55 (select PK_CADORC from CADORC where NUMORC = '00022026'),
         (select PK_CENTROCUSTO from CENTROCUSTO where CODCCUSTO = 7),
         (select PK_CADEST from CADEST where CADPRO = '002.001'), row_number() over (), '002.001', 20
    from RDB$TYPES;
/* Commitment 5: fuel of the fleet under contract 0022026, liquidated three times (one item and one
   invoice each); the first two instalments are paid by two payment orders, the second with a
   withholding, and the third is still open. */
insert into DESPES (PKEMP, NEMPG, DATAE, VADEM, TPEM, CODIF, FICHA, VINGRUPO, VINCODIGO, CATEGORIA, GRUPO,
                    MODALIDADE, ELEMENTO, CATEC, PRODU, CONTRATO)
  values (5, 5, '2026-03-02', 20000, 'GL', 102, 10, '01', '100', '3', '3', '90', '30', '3.3.90.30',
          'Combustivel da frota conforme contrato 22/2026', '0022026');
insert into VIEWLIQ (PKEMP, NUMSUB, DATAE, VADEM, VENCI, CODIF_RESPATESTO, PROC)
  values (5, 1, '2026-03-31', 6000, '2026-04-30', 103, '2026/000140');
insert into VIEWLIQ (PKEMP, NUMSUB, DATAE, VADEM, VENCI, CODIF_RESPATESTO, PROC)
  values (5, 2, '2026-04-30', 6000, '2026-05-30', 103, '2026/000187');
insert into VIEWLIQ (PKEMP, NUMSUB, DATAE, VADEM, VENCI, CODIF_RESPATESTO, PROC)
  values (5, 3, '2026-05-31', 3000, '2026-06-30', 104, '2026/000231');
insert into VIEWLIQ_ITEM (PKEMP, NUMLIQ, ITEM, CADPRO, QTD, UND, DESCR, VLUNIT, VLTOTAL)
  values (5, 1, 1, '002.001', 1000, 'LT', 'GASOLINA COMUM', 6, 6000);
insert into VIEWLIQ_ITEM (PKEMP, NUMLIQ, ITEM, CADPRO, QTD, UND, DESCR, VLUNIT, VLTOTAL)
  values (5, 2, 1, '002.001', 1000, 'LT', 'GASOLINA COMUM', 6, 6000);
insert into VIEWLIQ_ITEM (PKEMP, NUMLIQ, ITEM, CADPRO, QTD, UND, DESCR, VLUNIT, VLTOTAL)
  values (5, 3, 1, '002.001', 500, 'LT', 'GASOLINA COMUM', 6, 3000);
insert into NOTA (PKEMP, NUMSUB, NOTA, SERIE, DTLAN, VALOR, CHAVE_NOTA)
  values (5, 1, '004501', '1', '2026-03-31', 6000, '35260398765432000110550010045010001876543210');
insert into NOTA (PKEMP, NUMSUB, NOTA, SERIE, DTLAN, VALOR, CHAVE_NOTA)
  values (5, 2, '004622', '1', '2026-04-30', 6000, '35260498765432000110550010046220001876543211');
insert into NOTA (PKEMP, NUMSUB, NOTA, SERIE, DTLAN, VALOR, CHAVE_NOTA)
  values (5, 3, '004790', '1', '2026-05-31', 3000, '35260598765432000110550010047900001876543212');
insert into DESSUB (PKEMP, NUMSUB, NUMLIQ, DATAE, VENCI, VADEM, DESCO, VAPAG)
  values (5, 1, 1, '2026-03-31', '2026-04-30', 6000, 0, 6000);
insert into DESSUB (PKEMP, NUMSUB, NUMLIQ, DATAE, VENCI, VADEM, DESCO, VAPAG)
  values (5, 2, 2, '2026-04-30', '2026-05-30', 6000, 120, 6000);
insert into DESSUB (PKEMP, NUMSUB, NUMLIQ, DATAE, VENCI, VADEM, DESCO, VAPAG)
  values (5, 3, 3, '2026-05-31', '2026-06-30', 3000, 60, 0);
insert into ORDPAG (ORDPG, ORDPGSEQ, LOGIN, LOGIN_NUMERO) values (901, 2, 'tesouraria', 7);
insert into ORDPAG (ORDPG, ORDPGSEQ, LOGIN, LOGIN_NUMERO) values (902, 3, 'tesouraria', 7);
insert into SUBORD (ORDPG, PKEMP, NUMSUB) values (901, 5, 1);
insert into SUBORD (ORDPG, PKEMP, NUMSUB) values (902, 5, 2);
insert into VIEWVAPAG (PKEMP, NUMSUB, DTPAG, VAPAG) values (5, 1, '2026-04-28', 6000);
insert into VIEWVAPAG (PKEMP, NUMSUB, DTPAG, VAPAG) values (5, 2, '2026-05-28', 6000);
insert into RATEIO_PAGAMENTO (PKEMP, NUMSUB, ORDPG, VALOR, DESCO, DTLAN) values (5, 1, 901, 6000, 0, '2026-04-28');
insert into RATEIO_PAGAMENTO (PKEMP, NUMSUB, ORDPG, VALOR, DESCO, DTLAN) values (5, 2, 902, 6000, 120, '2026-05-28');
